// The logic behind the main window's toolbars and error boxes.
#include "admin/shell/handleexceptions.h"
#include "admin/shell/toolbarlayout.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/utils/econverterror.h"

#include <gtest/gtest.h>

#include <new>

namespace {

using namespace quarim;

// Checks the pure functions behind the main window's control bar and error boxes against fixed
// tables of cases. It covers error texts for several exception types and bar visibility for each
// child kind. Bar placement is traced with one set of widths, first in a single line and then
// wrapped into rows. The last test maps main-window action names to the child action they run, or
// to an empty string when none does.
TEST(HandleException, TextAndClassName)
{
    struct Case {
        std::function<void()> raise;
        const char* text;
    };
    // Each lambda throws one exception type. The expected text is a message followed by a class
    // name in brackets. std::bad_alloc gets a fixed out-of-resources text, and a plain
    // std::runtime_error is reported under Exception.
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, "Out of system resources (EOutOfMemory)"},
        {[] { throw mysqlaccess::EDatabaseError(QStringLiteral("1045 - denied")); }, "1045 - denied (EDatabaseError)"},
        {[] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); },
         "'x' is not a valid integer value (EConvertError)"},
        {[] { throw mysqlaccess::Exception(QStringLiteral("Ümlaut")); }, "Ümlaut (Exception)"},
        {[] { throw std::runtime_error("plain"); }, "plain (Exception)"},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
        } catch (const std::exception& e) {
            // The expected strings are decoded as UTF-8 so that the umlaut case compares equal.
            EXPECT_EQ(HandleExceptionText(e), QString::fromUtf8(c.text));
        }
    }
}

TEST(ArrangeToolbars, VisibilityByChildKind)
{
    const ToolbarFlags allShown{true, true, true, true, true};
    // The first flag stays true because the navigator bar is shown whatever the child kind.
    const ToolbarFlags noneShown{true, false, false, false, false};
    struct Case {
        TChildKind kind;
        bool resultPage;
        ToolbarFlags before;
        ToolbarFlags after; // nav, table, sql, copy/paste, blob
    };
    // Cases that start from allShown check that bars a kind doesn't use get hidden, and those that
    // start from noneShown check that they get shown. Security keeps its starting flags.
    const Case cases[] = {
        {TChildKind::None, false, allShown, noneShown},
        {TChildKind::Database, false, allShown, noneShown},
        {TChildKind::Blob, false, allShown, {true, false, false, false, true}},
        {TChildKind::TableView, false, noneShown, {true, true, false, true, false}},
        {TChildKind::Monitor, false, allShown, {true, false, false, true, false}},
        {TChildKind::SQL, false, noneShown, {true, false, true, true, false}},
        {TChildKind::SQLDesign, false, noneShown, {true, false, true, false, false}},
        {TChildKind::SQLDesign, true, noneShown, {true, false, false, true, false}},
        {TChildKind::Security, false, {true, true, false, true, false}, {true, true, false, true, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arrangedVisibility(c.kind, {c.resultPage}, c.before), c.after) << int(c.kind);
}

TEST(ArrangeToolbars, BarsFollowEachOtherOnePixelApart)
{
    const ToolbarPixels widths{120, 300, 254, 100, 260};
    const ToolbarPixels before{5, 7, 9, 11, 13};
    // SQL window: copy and paste first, then the SQL bar
    EXPECT_EQ(toolbarLefts({true, false, true, true, false}, widths, before), (ToolbarPixels{0, 7, 222, 121, 13}));
    // Only the BLOB bar is visible, so it sits right after the 120-pixel navigator at 121, while
    // the hidden bars keep 7, 9 and 11.
    EXPECT_EQ(toolbarLefts({true, false, false, false, true}, widths, before), (ToolbarPixels{0, 7, 9, 11, 121}));
    // The table bar starts at 121 and its 300 pixels end at 420, so copy and paste starts at 422.
    EXPECT_EQ(toolbarLefts({true, true, false, true, false}, widths, before), (ToolbarPixels{0, 121, 9, 422, 13}));
}

TEST(ArrangeToolbars, BarsPastTheRightEdgeStartANewRow)
{
    const ToolbarPixels widths{120, 300, 254, 100, 260};
    const ToolbarPixels before{5, 7, 9, 11, 13};
    // Table window: navigator, table, copy and paste.
    const ToolbarRows wide = toolbarRows({true, true, false, true, false}, widths, before, 1000);
    EXPECT_EQ(wide.lefts, (ToolbarPixels{0, 121, 9, 422, 13}));
    EXPECT_EQ(wide.rowCount, 1);
    const ToolbarRows narrow = toolbarRows({true, true, false, true, false}, widths, before, 450);
    // At 450 pixels the table bar still fits, since 121 + 300 = 421, but copy and paste would end
    // at 522, so it moves to row 1 at left 0.
    EXPECT_EQ(narrow.lefts, (ToolbarPixels{0, 121, 9, 0, 13}));
    EXPECT_EQ(narrow.rows[tbCopyPaste], 1);
    EXPECT_EQ(narrow.rowCount, 2);
    // Narrower than any bar: one bar a row, still all there.
    EXPECT_EQ(toolbarRows({true, true, false, true, false}, widths, before, 50).rowCount, 3);
    // The widest set is the table view's: navigator, table, and copy and paste, each counted with
    // its one-pixel gap.
    EXPECT_EQ(widestToolbarRow(widths), 121 + 301 + 101);
}

TEST(ArrangeToolbars, ForwardingRunsTheChildsActionOnlyForItsKinds)
{
    struct Case {
        const char* main;
        TChildKind kind;
        bool down;
        const char* target; // "" = nothing runs
    };
    // An empty target means nothing runs. The filter and column boxes depend on the down flag, and
    // the same main action maps to different child actions for SQL and SQLDesign.
    const Case cases[] = {
        {"actSortAscending", TChildKind::TableView, false, "acSortAscending"},
        {"actSortAscending", TChildKind::SQL, false, ""},
        {"actFilterRemoveAll", TChildKind::SQLDesign, false, ""},
        {"actDataSheetShowFilter", TChildKind::TableView, true, "acShowFilterBox"},
        {"actDataSheetShowFilter", TChildKind::TableView, false, "acHideFilterBox"},
        {"actDataSheetShowColumns", TChildKind::TableView, false, "acHideColumnsBox"},
        {"actDataSheetCopy", TChildKind::Monitor, false, "acDataCopy"},
        {"actDataSheetExport", TChildKind::Monitor, false, "acDataExport"},
        {"actDataSheetPaste", TChildKind::Monitor, false, ""},
        {"actDataSheetImport", TChildKind::Monitor, false, ""},
        {"actDataSheetPaste", TChildKind::SQLDesign, false, "acDataPaste"},
        {"actSQLExecute", TChildKind::SQL, false, "actExecuteQuery"},
        {"actSQLExecute", TChildKind::SQLDesign, false, "actRun"},
        {"actSQLOpen", TChildKind::SQLDesign, false, "actImport"},
        {"actSQLExecute", TChildKind::TableView, false, ""},
        {"acClearField", TChildKind::Blob, false, "acClearField"},
        {"acClearField", TChildKind::SQL, false, ""},
        {"actDataSheetCopy", TChildKind::Blob, false, ""},
        {"actSQLMemoCut", TChildKind::Database, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(forwardedAction(QString::fromLatin1(c.main), c.kind, c.down), QString::fromLatin1(c.target))
            << c.main << " " << int(c.kind);
}

} // namespace
