#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace quarim {

class SettingsStore;

// One external tool: its menu text, the program to run (or "*." and an extension to
// open a file through its association) and the working folder.
struct TExTool {
    QString Title;
    QString ExecPath;
    QString WorkPath;
};

// The external tools list, read from the store when made and written back by
// WriteBack (the program does so at its end).
class TExTools {
public:
    explicit TExTools(SettingsStore& store);
    int Count() const { return static_cast<int>(m_items.size()); }
    TExTool* GetItem(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    TExTool* Add();
    void Delete(int index);
    // The tool at from takes index to; those between shift by one.
    void Move(int from, int to);
    // Exact, case-sensitive.
    TExTool* FindByTitle(const QString& title) const;
    void WriteBack();

private:
    SettingsStore& m_store;
    std::vector<std::unique_ptr<TExTool>> m_items;
};

} // namespace quarim
