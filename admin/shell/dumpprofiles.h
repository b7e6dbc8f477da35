#pragma once

#include "admin/shell/settypes.h"

#include <QString>

#include <memory>
#include <vector>

namespace quarim {

class SettingsStore;

// One dump profile; passwords are plain in memory and enciphered in the store.
struct TMySQLDumpOptions {
    QString Name;
    QString TargetServer;
    QString TargetPort;
    QString TargetUserName;
    QString TargetPwd;
    QString TargetDatabase;
    QString SourceServer;
    QString SourcePort;
    QString SourceUserName;
    QString SourcePwd;
    QString SourceDatabase;
    QString DumpFile;
    QString LogFileName;
    bool TargetCompression = false;
    bool SourceCompression = false;
    QString SourceTables;
    TMySQLDumpSrcOptions SourceOptions;
    TMySQLDumpTrgOptions TargetOptions;
};

// The named profiles in the order they were added.
class TMySQLDumpOptionList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TMySQLDumpOptions* GetItem(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    TMySQLDumpOptions* AddProfile(const QString& name);
    // Compared lower-cased.
    TMySQLDumpOptions* FindProfile(const QString& name) const;
    void Delete(int index);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TMySQLDumpOptions>> m_items;
};

// The profile in the subkey of parentPath named by its Name. A profile whose
// passwords are still stored plain is read from those values, which are removed.
void WriteDumpProfile(const TMySQLDumpOptions& profile, SettingsStore& store, const QString& parentPath);
bool ReadDumpProfile(TMySQLDumpOptions& profile, SettingsStore& store, const QString& parentPath);

} // namespace quarim
