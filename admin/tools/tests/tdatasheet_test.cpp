/*
 * Each test drives a TDataSheet bound to a TMySQLDataset over table t, which holds three rows. The
 * tests act through the status strip, title clicks, Ctrl-clicks, actions, keys, the file dialogs
 * and the filter box, then read the result back from the grid's model, the SQL line or a second
 * dataset on the server. ScriptedUi answers the dialogs: a file or button is queued before the key
 * that asks for it. The fixture wires server, table and SQL into the dataset before the sheet
 * takes it, and sets up the fields before the sheet is shown.
 */
#include "admin/grid/tests/guievents.h"
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tdblimitnav.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "platform/textencoding.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTreeWidget>

using namespace quarim;
using namespace mysqlaccess;

namespace {

// Each test starts from ids 1 to 3 named one, two and three, so row numbers and ids match until a
// sort or filter reorders them.
class TDataSheetTest : public mysqlaccess::test::ServerTest {
protected:
    // The dataset is given its server, table and SQL before SetDataSet, and SetupFields comes
    // after the sheet has the dataset, so the columns are built from an opened query.
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        exec(QStringLiteral("create table t (id int not null primary key, name varchar(20), price double)"));
        exec(QStringLiteral("insert into t values (1, 'one', 1.5), (2, 'two', 2.25), (3, 'three', 1234.5)"));
        m_ds.SetServer(&m_server);
        m_ds.SetTableName(QStringLiteral("t"));
        // The placeholders are filled in by the sheet: the SQL line later reads "select * from t
        // LIMIT 0,10", so [$FIELDS] became *, [$TABLENAME] became t, and a first page of ten rows
        // was appended.
        m_ds.SetSQL(QStringLiteral("select [$FIELDS] from [$TABLENAME]"));
        m_sheet.resize(800, 400);
        m_sheet.SetDataSet(&m_ds);
        m_sheet.UpdateLimitTail();
        m_sheet.SetupFields();
        m_sheet.show();
    }
    // Centre of the cell's visual rectangle, in viewport coordinates, for clicks sent to the
    // grid's viewport.
    QPoint cell(int row, int column) const
    {
        return m_sheet.Grid()->visualRect(m_sheet.Grid()->model()->index(row, column)).center();
    }

    // Declared before m_sheet because m_sheet{m_ui} reads it during construction, and members are
    // built in declaration order; the sheet is destroyed before the dataset it points to.
    testsupport::ScriptedUi m_ui;
    TMySQLDataset m_ds;
    TDataSheet m_sheet{m_ui};
};

} // namespace

TEST_F(TDataSheetTest, StatusStripAndPaging)
{
    EXPECT_EQ(m_sheet.RecordsLabel()->text(), QStringLiteral("Record 1 of 3"));
    EXPECT_EQ(m_sheet.SQLLine()->text(), QStringLiteral("select * from t LIMIT 0,10"));
    EXPECT_TRUE(m_sheet.LimitNav()->Control(nbNextPage)->isEnabled());
    EXPECT_FALSE(m_sheet.LimitNav()->Control(nbPriorPage)->isEnabled());
    // With pages of two, the next page starts at offset 2 (page 2 × 2 rows − 2), leaving only id
    // 3: one row, page number "2", and the prior page button enabled.
    m_sheet.SetPageSize(QStringLiteral("2"));
    ASSERT_TRUE(testsupport::press(*m_sheet.LimitNav(), QStringLiteral("nbNextPage")));
    EXPECT_EQ(m_sheet.SQLLine()->text(), QStringLiteral("select * from t LIMIT 2,2"));
    EXPECT_EQ(m_sheet.Grid()->model()->rowCount(), 1);
    EXPECT_EQ(static_cast<QLineEdit*>(m_sheet.LimitNav()->Control(nbPageNumber))->text(), QStringLiteral("2"));
    EXPECT_TRUE(m_sheet.LimitNav()->Control(nbPriorPage)->isEnabled());
}

// Narrower, the status strip takes a row more rather than making the sheet wider
// than it is: the SQL line, then the page navigator, go on rows of their own.
TEST_F(TDataSheetTest, NarrowSheetWrapsItsStatusStrip)
{
    // Widths paired with the number of status rows expected; the last case, wider again after 400,
    // checks that the strip goes back to a single row.
    const struct {
        int width;
        int rows;
    } cases[] = {{1200, 1}, {700, 2}, {400, 3}, {1000, 1}};
    for (const auto& c : cases) {
        m_sheet.resize(c.width, 400);
        // Lets the resize and the strip's relayout run before the widths are read.
        QApplication::processEvents();
        EXPECT_EQ(m_sheet.width(), c.width);
        EXPECT_EQ(m_sheet.StatusRows(), c.rows) << c.width;
        const QLineEdit* sql = m_sheet.SQLLine();
        // The SQL line is never cut short: its width covers the pixel width of its whole text in
        // its own font.
        EXPECT_GE(sql->width(), sql->fontMetrics().horizontalAdvance(sql->text())) << c.width;
    }
}

TEST_F(TDataSheetTest, TitleClicksShowTheSortMarker)
{
    QHeaderView* header = m_sheet.Grid()->horizontalHeader();
    // A point five pixels inside the title of column 1 (name), halfway down the header.
    const QPoint title(header->sectionViewportPosition(1) + 5, header->height() / 2);
    quarim::test::click(header->viewport(), title);
    // The first click sorts ascending by text, so "one" (before "three" and "two") comes first
    // under ▼; the second click reverses it, putting "two" first under ▲.
    EXPECT_EQ(m_sheet.Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("name \u25bc"));
    EXPECT_EQ(m_sheet.Grid()->model()->index(0, 1).data().toString(), QStringLiteral("one"));
    quarim::test::click(header->viewport(), title);
    EXPECT_EQ(m_sheet.Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("name \u25b2"));
    EXPECT_EQ(m_sheet.Grid()->model()->index(0, 1).data().toString(), QStringLiteral("two"));
}

TEST_F(TDataSheetTest, CtrlClicksSelectRowsAndColumnsTogether)
{
    QWidget* viewport = m_sheet.Grid()->viewport();
    quarim::test::click(viewport, cell(0, 1), Qt::ControlModifier);
    quarim::test::click(viewport, cell(2, 2), Qt::ControlModifier);
    EXPECT_EQ(m_sheet.SelectedColumns(), QStringList({"name", "price"}));
    EXPECT_EQ(m_sheet.SelectedRows(), std::set<int>({0, 2}));
    // Highlighting is the cross of the selected rows and columns: (2,1) is in row 2 and column
    // name, (1,1) lies in an unselected row, and (0,0) in an unselected column.
    EXPECT_TRUE(m_sheet.CellHighlighted(2, 1));
    EXPECT_FALSE(m_sheet.CellHighlighted(1, 1));
    EXPECT_FALSE(m_sheet.CellHighlighted(0, 0));

    // A plain click without Ctrl drops the column selection.
    quarim::test::click(viewport, cell(1, 0));
    EXPECT_TRUE(m_sheet.SelectedColumns().isEmpty());
}

TEST_F(TDataSheetTest, ActionsKeepTheirKeysAndEditsReachTheTable)
{
    const struct {
        const char* name;
        const char* key;
    } keys[] = {{"acShowFilterBox", "Ctrl+Alt+Z"}, {"acFilterRemoveOnColumn", ""},
                {"acSelectRow", "Ctrl+R"},         {"acFind", "Ctrl+F"},
                {"acLimitFocus", "Ctrl+Alt+L"},    {"acFilterFor", "Ctrl+Q"},
                {"acSortAscending", "Ctrl+Alt+A"}, {"actRemoveAllSortFilter", "Ctrl+Alt+O"}};
    for (const auto& k : keys) {
        QAction* action = m_sheet.Action(QString::fromLatin1(k.name));
        ASSERT_NE(action, nullptr) << k.name;
        // An empty key text gives an empty QKeySequence, so acFilterRemoveOnColumn must have no
        // shortcut at all.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(k.key))) << k.name;
    }

    QAbstractItemModel* model = m_sheet.TableModel();
    // Column 2 is price, and row 1 is id 2 in the unsorted order.
    ASSERT_TRUE(model->setData(model->index(1, 2), QStringLiteral("7.75")));
    ASSERT_TRUE(model->submit()); // what Enter and leaving the row do
    // A separate dataset reads the server, so the check sees what was stored, not the sheet's own
    // buffer.
    TMySQLDataset check;
    check.SetServer(&m_server);
    check.SetSQL(QStringLiteral("select price from t where id = 2"));
    check.Open();
    EXPECT_EQ(check.Fields(0)->AsString(), QStringLiteral("7.75"));

    // Ctrl+W opens the columns box, with one checkable item per grid column.
    ASSERT_TRUE(testsupport::pressKeys(*m_sheet.Grid(), QKeySequence(QStringLiteral("Ctrl+W"))));
    ASSERT_EQ(m_sheet.ColumnsBox()->count(), 3);
    m_sheet.ColumnsBox()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(m_sheet.Grid()->isColumnHidden(0));
    // Fetching all rows runs the query again, yet column 0 stays hidden.
    ASSERT_TRUE(testsupport::press(*m_sheet.LimitNav(), QStringLiteral("nbFetchAll")));
    EXPECT_TRUE(m_sheet.Grid()->isColumnHidden(0)); // remembered across the re-run
}

TEST_F(TDataSheetTest, ExportAndImportFollowTheTypeChosenInTheDialogNotTheExtension)
{
    testsupport::TempFolder folder;
    // Only id and name are selected, so price is left out of both exports.
    m_sheet.SelectColumn(true, QStringLiteral("id"));
    m_sheet.SelectColumn(true, QStringLiteral("name"));
    const struct {
        const char* file;
        int type;
        // Each export's type index beats its extension: type 2 writes tab-delimited text into
        // rows.csv, and type 1 writes quoted comma text into rows.txt.
        QByteArray written;
    } exports[] = {
        {"rows.csv", 2, "id\tname\r\n1\tone\r\n2\ttwo\r\n3\tthree\r\n"},
        {"rows.txt", 1, "\"id\",\"name\"\r\n\"1\",\"one\"\r\n\"2\",\"two\"\r\n\"3\",\"three\"\r\n"},
    };
    for (const auto& e : exports) {
        // The queued path and type are taken by the save dialog that Ctrl+O opens.
        m_ui.files.push_back({folder.filePath(QString::fromLatin1(e.file)), e.type});
        ASSERT_TRUE(testsupport::pressKeys(*m_sheet.Grid(), QKeySequence(QStringLiteral("Ctrl+O"))));
        EXPECT_EQ(folder.read(QString::fromLatin1(e.file)), e.written) << e.file;
    }
    ASSERT_FALSE(m_ui.fileRequests.empty());
    // The save dialog offers both types, CSV first, and the last request carried filter index 1.
    EXPECT_EQ(m_ui.fileRequests.back().filter,
              QStringLiteral("CSV files, UTF-8 (*.csv)|*.CSV|Tab delimited files, UTF-8 (*.txt)|*.TXT"));
    EXPECT_EQ(m_ui.fileRequests.back().filterIndex, 1);

    // Read as the other type, each file would put another value into the row.
    const struct {
        const char* file;
        int type;
        QByteArray content;
        const char* name;
    } imports[] = {
        // The import offers each type in every encoding: tab text in UTF-8 follows CSV's.
        {"in.csv", 1 + int(platform::kTextEncodings.size()), "name\r\nuno, dos\r\n", "uno, dos"},
        {"in.txt", 1, "\"name\"\r\n\"a\tb\"\r\n", "a\tb"},
    };
    // With id no longer selected, only the name column is imported.
    m_sheet.SelectColumn(false, QStringLiteral("id"));
    for (const auto& i : imports) {
        ASSERT_TRUE(folder.write(QString::fromLatin1(i.file), i.content));
        m_sheet.SelectColumn(true, QStringLiteral("name"));
        // Ctrl+R selects the current row only when no row is selected yet; either way the import
        // must go into row 0, id 1.
        if (m_sheet.SelectedRows().empty()) {
            ASSERT_TRUE(testsupport::pressKeys(*m_sheet.Grid(), QKeySequence(QStringLiteral("Ctrl+R"))));
        }
        ASSERT_EQ(m_sheet.SelectedRows(), std::set<int>{0});
        m_ui.files.push_back({folder.filePath(QString::fromLatin1(i.file)), i.type});
        // Yes answers the question the import asks before it writes to the table.
        m_ui.buttons.push_back(platform::MsgYes);
        ASSERT_TRUE(testsupport::pressKeys(*m_sheet.Grid(), QKeySequence(QStringLiteral("Ctrl+I"))));
        TMySQLDataset check;
        check.SetServer(&m_server);
        check.SetSQL(QStringLiteral("select name from t where id = 1"));
        check.Open();
        EXPECT_EQ(check.Fields(0)->AsString(), QString::fromLatin1(i.name)) << i.file;
    }
}

TEST_F(TDataSheetTest, FilterBoxConditionEditor)
{
    ASSERT_TRUE(testsupport::pressKeys(*m_sheet.Grid(), QKeySequence(QStringLiteral("Ctrl+Alt+Z"))));
    // The field box lists each of the three columns.
    ASSERT_EQ(m_sheet.FilterFieldBox()->count(), 3);
    m_sheet.FilterFieldBox()->setCurrentText(QStringLiteral("name"));
    m_sheet.FilterTemplateBox()->setCurrentText(QStringLiteral("equals"));
    EXPECT_TRUE(m_sheet.FilterValueEdit()->isEnabled());
    m_sheet.FilterValueEdit()->setText(QStringLiteral("two"));
    m_sheet.AddCondition();
    // The condition is added as a parenthesised WHERE before the page's LIMIT, and the grid then
    // shows only the one matching row.
    EXPECT_EQ(m_sheet.SQLLine()->text(), QStringLiteral("select * from t WHERE (name = 'two') LIMIT 0,10"));
    EXPECT_EQ(m_sheet.Grid()->model()->rowCount(), 1);
    ASSERT_EQ(m_sheet.FilterView()->topLevelItemCount(), 1);
    m_sheet.FilterTemplateBox()->setCurrentText(QStringLiteral("is empty"));
    // A condition without a value, such as "is empty", disables the value entry.
    EXPECT_FALSE(m_sheet.FilterValueEdit()->isEnabled());

    m_sheet.FilterView()->setCurrentItem(m_sheet.FilterView()->topLevelItem(0));
    // Deleting the only condition runs the query again without a WHERE, bringing back all three
    // rows.
    quarim::test::key(m_sheet.FilterView(), Qt::Key_Delete);
    EXPECT_EQ(m_sheet.FilterView()->topLevelItemCount(), 0);
    EXPECT_EQ(m_sheet.Grid()->model()->rowCount(), 3);
}

TEST_F(TDataSheetTest, ShiftEnterOpensTheCellEditorOnlyWhereThereIsOne)
{
    m_sheet.SetCurrentField(QStringLiteral("price"));
    quarim::test::key(m_sheet.Grid(), Qt::Key_Return, Qt::ShiftModifier);
    // Shift+Enter on the double column price leaves the memo hidden, while on the text column name
    // it opens the memo with row 0's text.
    EXPECT_TRUE(m_sheet.MemField()->isHidden());
    m_sheet.SetCurrentField(QStringLiteral("name"));
    quarim::test::key(m_sheet.Grid(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(m_sheet.MemField()->isVisible());
    EXPECT_EQ(m_sheet.MemField()->toPlainText(), QStringLiteral("one"));
}

TEST_F(TDataSheetTest, NumbersOfEveryLengthTheirTypeHoldsReadWhole)
{
    exec(QStringLiteral("create table counts (id int not null primary key, big bigint unsigned, amount decimal(12,2), "
                        "small tinyint, price double, note varchar(2))"));
    exec(QStringLiteral("insert into counts values (1234567, 1, 1.5, 1, 1.5, 'a'), (1234567890, 2, 2, 2, 2, 'b'), "
                        "(-2147483648, 18446744073709551615, -9999999999.99, -128, 3, 'c')"));
    // The sheet is built by TableSheet, so its columns are sized when it opens the table.
    quarim::test::TableSheet table(m_ui, m_server, QStringLiteral("counts"));
    QTableView* grid = table.sheet.Grid();
    QApplication::processEvents();
    const struct {
        int row;
        int column;
        const char* text;
    } cases[] = {
        // In the order of the key.
        {0, 0, "-2147483648"}, {0, 1, "18446744073709551615"}, {0, 2, "-9999999999.99"}, {0, 3, "-128"},
        {1, 0, "1234567"},     {2, 0, "1234567890"},
    };
    for (const auto& c : cases) {
        const QModelIndex cell = grid->model()->index(c.row, c.column);
        ASSERT_EQ(cell.data().toString(), QString::fromLatin1(c.text));
        // What the grid's own delegate needs to draw the text whole; the grid's
        // line takes a pixel of the column.
        QStyleOptionViewItem option;
        option.initFrom(grid);
        // The width the grid's delegate asks for to draw the cell's text whole.
        const int needed = grid->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
        // When grid lines are shown, one pixel of the column goes to the line, so it is taken off
        // before the comparison.
        EXPECT_GE(grid->columnWidth(c.column) - (grid->showGrid() ? 1 : 0), needed) << c.text;
    }
    // A floating-point column and a text column keep the new column's width.
    EXPECT_EQ(grid->columnWidth(4), DataSheetCore::kNewColumnWidth);
    EXPECT_EQ(grid->columnWidth(5), DataSheetCore::kNewColumnWidth);
}

// Under the display formats ("#,##0.00", "#,##0") a DECIMAL of every width and a
// BIGINT show their own digits, rounded at the format's last place, never the digits
// of the nearest double.
TEST_F(TDataSheetTest, DecimalsShowTheirOwnDigitsUnderADisplayFormat)
{
    exec(QStringLiteral("create table amounts (id int not null primary key, d decimal(65,30), w decimal(30,10), "
                        "n decimal(10,2), z decimal(5,0), b bigint unsigned)"));
    exec(QStringLiteral("insert into amounts values "
                        "(1, 12345678901234567890.0123456789, 12345678901234567890.0123456789, 12345678.99, 99999, "
                        "18446744073709551615), "
                        "(2, -0.0000000001, -0.0000000001, -0.01, -1, 0), "
                        "(3, 99999999999999999999999999999999999.995, 9999999999999999999.995, -99999999.99, 0, 1234567)"));
    // The hook is empty, so no SQL is recorded while this sheet runs.
    quarim::test::TableSheet table(m_ui, m_server, QStringLiteral("amounts"), [](TMySQLDataset&) {});
    // The formats are set before SetupFields, so the rebuilt columns display with them.
    table.sheet.Core().FloatFormat = QStringLiteral("#,##0.00");
    table.sheet.Core().IntegerFormat = QStringLiteral("#,##0");
    table.sheet.SetupFields();
    QAbstractItemModel* model = table.sheet.Grid()->model();
    const char* const expected[][5] = {
        {"12,345,678,901,234,567,890.01", "12,345,678,901,234,567,890.01", "12,345,678.99", "99,999.00",
         "18,446,744,073,709,551,615"},
        {"0.00", "0.00", "-0.01", "-1.00", "0"},
        {"100,000,000,000,000,000,000,000,000,000,000,000.00", "10,000,000,000,000,000,000.00", "-99,999,999.99", "0.00",
         "1,234,567"},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 1; column <= 5; ++column)
            EXPECT_EQ(model->index(row, column).data(Qt::DisplayRole).toString(), QString::fromLatin1(expected[row][column - 1]))
                << row << ", " << column;
    // Edited as the exact number.
    EXPECT_EQ(model->index(0, 1).data(Qt::EditRole).toString(),
              QStringLiteral("12345678901234567890.012345678900000000000000000000"));
}
