/*
 * Tests the table-view settings helpers. It covers parsing and formatting a column's
 * "width,visible" text, and the key path for one server, database and table. It covers paging read
 * with defaults and written back, and column layouts saved and then restored onto a given column
 * list. It also covers stepping a page value and the missing-primary-key warning text.
 * StoreRoundTrip writes and reads through a single SettingsStore, so every value it checks is read
 * back within the same run.
 */
#include "admin/shell/settingsstore.h"
#include "admin/tools/tableviewsettings.h"

#include <gtest/gtest.h>

using namespace quarim;

TEST(TableViewSettings, ColumnValues)
{
    // A bare number is a visible width, a width that is not a number falls back to 80, and a flag
    // of "1" shows the column while "0" or any other flag hides it.
    const struct {
        const char* text;
        int width;
        bool visible;
    } cases[] = {
        {"120", 120, true}, {"abc,0", 80, false}, {"95,1", 95, true}, {"95,0", 95, false}, {"95,x", 95, false},
    };
    for (const auto& c : cases) {
        const ColumnLayout column = tableview::ParseColumnValue(QStringLiteral("f"), QString::fromLatin1(c.text));
        EXPECT_EQ(column.width, c.width) << c.text;
        EXPECT_EQ(column.visible, c.visible) << c.text;
    }
    // Formatting goes the other way: width 64, hidden, gives "64,0".
    EXPECT_EQ(tableview::ColumnValueText({QStringLiteral("f"), 64, false}), QStringLiteral("64,0"));
}

TEST(TableViewSettings, StoreRoundTrip)
{
    SettingsStore store(QStringLiteral("/nonexistent/never-written"));
    const QString key = tableview::KeyPath(QStringLiteral("local"), QStringLiteral("shop"), QStringLiteral("orders"));
    EXPECT_EQ(key, QStringLiteral("Software/Veltro/Quarim/Servers/local/shop/orders"));

    const tableview::Paging none = tableview::ReadPaging(store, key);
    EXPECT_EQ(none.pageNumber, QStringLiteral("1"));
    EXPECT_EQ(none.pageSize, QStringLiteral("10"));
    EXPECT_FALSE(none.showRawData);

    tableview::WritePaging(store, key, {QStringLiteral("3"), QStringLiteral("25"), true});
    tableview::SaveColumnLayout(store, key, {{QStringLiteral("id"), 40, true}, {QStringLiteral("note"), 200, false}});
    // The raw-data flag is kept as the text "true" under the key's "/Table_Form_Pos" subkey, while
    // each column is kept under the key by its name, so hidden "note" at 200 reads "200,0".
    EXPECT_EQ(store.readString(key + QStringLiteral("/Table_Form_Pos"), QStringLiteral("ShowRawData")), QStringLiteral("true"));
    EXPECT_EQ(store.readString(key, QStringLiteral("note")), QStringLiteral("200,0"));
    store.writeString(key, QStringLiteral("name"), QString());

    const tableview::Paging read = tableview::ReadPaging(store, key);
    EXPECT_EQ(read.pageNumber, QStringLiteral("3"));
    EXPECT_EQ(read.pageSize, QStringLiteral("25"));
    EXPECT_TRUE(read.showRawData);
    // Stored values are matched to the given columns by name and replace their width and
    // visibility; "id" takes 40, and "note" takes 200 and is hidden.
    const auto columns = tableview::RestoreColumnLayout(
        store, key, {{QStringLiteral("id"), 80, true}, {QStringLiteral("name"), 77, false}, {QStringLiteral("note"), 80, true}});
    EXPECT_EQ(columns[0].width, 40);
    EXPECT_EQ(columns[1].width, 77); // an empty value leaves the column alone
    EXPECT_FALSE(columns[1].visible);
    EXPECT_EQ(columns[2].width, 200);
    EXPECT_FALSE(columns[2].visible);
}

TEST(TableViewSettings, PageKeys)
{
    // Unreadable current text counts as the fallback, so "x" plus 10 gives 20; in these cases a
    // step that lands on 0 gives the fallback, so "10" minus 10 gives "10" and "1" minus 1 gives
    // "1".
    const struct {
        const char* current;
        int step;
        int fallback;
        const char* result;
    } cases[] = {
        {"15", -10, 10, "5"}, {"10", -10, 10, "10"}, {"0", 10, 10, "10"},          {"x", 10, 10, "20"},
        {"1", -1, 1, "1"},    {"7", 1, 1, "8"},      {"2147483", 1, 1, "2147484"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tableview::SteppedPageValue(QString::fromLatin1(c.current), c.step, c.fallback), QString::fromLatin1(c.result))
            << c.current << " " << c.step;
}

TEST(TableViewSettings, WarningText)
{
    // The table name goes into both the message and its pseudo statement, and the lines are
    // separated by "\n\r".
    EXPECT_EQ(tableview::PrimaryKeyWarning(QStringLiteral("log")),
              QStringLiteral("Table \"log\" does not have a primary key.\n\rUpdates to this table will be done using the "
                             "following pseudo statement:\n\rUPDATE log SET \"ModifiedFieldsAndValues\" WHERE "
                             "\"AllFieldsAndOldValues\" LIMIT 1\n\rEach column is matched by its exact stored value. Of "
                             "rows alike in every column one is changed, and you are told; rows a column cannot tell "
                             "apart exactly are not changed."));
}
