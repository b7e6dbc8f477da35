/*
 * Holds the column chooser's checks: invertAll flips every entry, and visibility copies the checks
 * as one bool per column, in entry order.
 */
#include "workstation/core/forms/columnchoice.h"

namespace workstation {

void ColumnChoice::invertAll()
{
    for (Entry& e : m_entries)
        e.checked = !e.checked;
}

std::vector<bool> ColumnChoice::visibility() const
{
    std::vector<bool> shown;
    shown.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        shown.push_back(e.checked);
    return shown;
}

} // namespace workstation
