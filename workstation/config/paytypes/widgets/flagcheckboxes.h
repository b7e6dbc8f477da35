#pragma once

#include "workstation/core/forms/widgets/tmycheckbox.h"

#include <QString>

class QGroupBox;

namespace workstation {

class DbQuery;

// One chained box per row of a reference table ("where id>0 order by id"), inside
// the group box below its title and `offset` more pixels, each standing for its row's significance bit (or 1, 2, 4, ... when
// the table has none). Returns the chain's first box, nullptr for none. Throws
// DbError when the table cannot be read.
TmyCheckBox* CreateFlagCheckBoxes(DbQuery& dataset, const QString& table, const QString& column, QGroupBox* group, int offset);
// Checks exactly the boxes whose bit is in the mask column of the current row;
// nothing without a chain or such a column.
void ReadFlags(const DbQuery& row, const QString& column, TmyCheckBox* first);
// The sum of the bits of the checked boxes; a bit without a box is not kept.
int GetFlags(TmyCheckBox* first);
// Where the group's frame leaves room inside it, below its title and line.
int GroupContentTop(const QGroupBox& group);
// The bit a box stands for.
int FlagBit(const TmyCheckBox* box);

} // namespace workstation
