/*
 * Checks the column chooser. It lists a grid's header labels, checked for visible columns, and its
 * select-all box inverts each check. Applying hides the unchecked columns, and without a grid the
 * list is empty.
 */
#include "workstation/core/forms/widgets/tfrmcolumns.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>

using namespace workstation;

namespace {

// Reads the check state of every list item in order, true for checked.
QList<bool> checks(const QListWidget* list)
{
    QList<bool> out;
    for (int i = 0; i < list->count(); ++i)
        out << (list->item(i)->checkState() == Qt::Checked);
    return out;
}

TEST(TfrmColumns, SelectAllInvertsEveryCheckAndOkAppliesTheChecks)
{
    QStandardItemModel model(1, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Платеж"), QStringLiteral("Имя"), QStringLiteral("Сумма")});
    QTableView grid;
    grid.setModel(&model);
    // Hiding column 1 before the chooser opens makes its list start as checked, unchecked,
    // checked.
    grid.setColumnHidden(1, true);

    TfrmColumns chooser(nullptr, &grid);
    chooser.show();
    QListWidget* list = chooser.columnList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Сумма"));
    EXPECT_EQ(checks(list), (QList<bool>{true, false, true}));

    chooser.selectAllBox()->click();
    EXPECT_EQ(checks(list), (QList<bool>{false, true, false})) << "inverts, does not check all";
    chooser.selectAllBox()->click();
    EXPECT_EQ(checks(list), (QList<bool>{true, false, true})) << "twice restores";

    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Checked);
    chooser.ApplyColumns();
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_FALSE(grid.isColumnHidden(1));
    EXPECT_FALSE(grid.isColumnHidden(2));
}

TEST(TfrmColumns, WithoutAGridTheListStaysEmpty)
{
    // With a null grid the list stays empty, and clicking select-all or applying still returns
    // normally.
    TfrmColumns chooser(nullptr, nullptr);
    chooser.show();
    EXPECT_EQ(chooser.columnList()->count(), 0);
    chooser.selectAllBox()->click();
    chooser.ApplyColumns();
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Столбцы данных"));
}

} // namespace
