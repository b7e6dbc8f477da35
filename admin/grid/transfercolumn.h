#pragma once

#include <QString>

#include <vector>

namespace quarim {

// A grid column as the transfer sees it: its title, its field, and whether the
// grid shows it and the user selected it.
struct TransferColumn {
    QString title;
    QString fieldName;
    bool visible = true;
    bool selected = false;
};

// The columns a copy or paste takes: the selected ones the grid shows, or every
// shown one when none is selected.
std::vector<const TransferColumn*> IncludedColumns(const std::vector<TransferColumn>& columns);

} // namespace quarim
