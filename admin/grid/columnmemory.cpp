/*
 * Remembers each grid column's width and visibility by field name in Save, and lays them back over
 * a rebuilt column list in Restore.
 */
#include "admin/grid/columnmemory.h"

namespace quarim {

void ColumnMemory::Save(const std::vector<ColumnLayout>& columns)
{
    // Columns absent from this save are forgotten, not kept from earlier saves.
    m_props.clear();
    for (const ColumnLayout& c : columns)
        m_props[c.fieldName] = TColProp{c.width, c.visible};
}

std::vector<ColumnLayout> ColumnMemory::Restore(const std::vector<ColumnLayout>& columns) const
{
    std::vector<ColumnLayout> out = columns;
    for (ColumnLayout& c : out) {
        const auto at = m_props.find(c.fieldName);
        if (at != m_props.end()) {
            c.width = at->second.Width;
            c.visible = at->second.Visible;
        } else {
            c.width = kNewColumnWidth;
            c.visible = true;
        }
    }
    return out;
}

} // namespace quarim
