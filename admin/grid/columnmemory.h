#pragma once

#include <QString>

#include <map>
#include <vector>

namespace quarim {

// A grid column as the layout memory sees it.
struct ColumnLayout {
    QString fieldName;
    int width = 0;
    bool visible = true;
};

struct TColProp {
    int Width = 0;
    bool Visible = true;
};

// The width and visibility of a grid's columns by field name, kept across the
// rebuilds of its dataset; both grid frames use it.
class ColumnMemory {
public:
    static constexpr int kNewColumnWidth = 80;

    void Save(const std::vector<ColumnLayout>& columns);
    // The remembered width and visibility of each column; new columns 80 wide and shown.
    std::vector<ColumnLayout> Restore(const std::vector<ColumnLayout>& columns) const;
    void Clear() { m_props.clear(); }
    const std::map<QString, TColProp>& Props() const { return m_props; }

private:
    std::map<QString, TColProp> m_props;
};

} // namespace quarim
