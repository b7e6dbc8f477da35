/*
 * Picks the columns a copy or paste takes. The result points into the list given, so that list
 * must outlive it and must not grow while it is in use.
 */
#include "admin/grid/transfercolumn.h"

#include <algorithm>

namespace quarim {

std::vector<const TransferColumn*> IncludedColumns(const std::vector<TransferColumn>& columns)
{
    const bool anySelected = std::any_of(columns.begin(), columns.end(), [](const TransferColumn& c) { return c.selected; });
    std::vector<const TransferColumn*> out;
    for (const TransferColumn& c : columns)
        if (c.visible && (!anySelected || c.selected))
            out.push_back(&c);
    return out;
}

} // namespace quarim
