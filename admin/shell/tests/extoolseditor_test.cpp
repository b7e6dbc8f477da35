/*
 * Drives the external-tools editor the way its dialog would. A Fixture builds a settings store in
 * a temporary folder, a TExTools list over that store, and a TExToolsEditor over the list. Each
 * test sets the editor's text boxes and selection, then calls its commands. The checks read the
 * list back through TExTools and through the editor's Lines, Selected and EditIndex. Together they
 * fix which tool an edit lands on when the selection changes, or when a tool is added, deleted or
 * moved, and they show that WriteBack makes the order last into a fresh TExTools.
 */
#include "admin/shell/extoolseditor.h"
#include "admin/shell/settingsstore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using quarim::TExTools;
using quarim::TExToolsEditor;

// Members are built in declaration order, so the folder exists before the store, the store before
// the tools, and the tools before the editor that refers to them.
struct Fixture {
    QTemporaryDir dir;
    quarim::SettingsStore store{dir.path() + QStringLiteral("/quarim.settings")};
    TExTools tools{store};
    TExToolsEditor editor{tools};

    // Fills all three boxes at once; paths that are left out become empty, so no text from an
    // earlier call carries over.
    void type(const char* title, const char* exec = "", const char* work = "")
    {
        editor.Title = QLatin1String(title);
        editor.ExecPath = QLatin1String(exec);
        editor.WorkPath = QLatin1String(work);
    }
    // Reads the titles in list order from the tools themselves, not from the editor's Lines.
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < tools.Count(); ++i)
            out << tools.GetItem(i)->Title;
        return out;
    }
};

TEST(ExToolsEditor, AddCreatesAndShowsTheToolAndLeavesTheShownOneAlone)
{
    Fixture f;
    // A title of blanks alone adds nothing, while " Notepad " below is stored with its spaces: Add
    // tests for blanks but does not trim what it keeps.
    f.type("   ");
    f.editor.Add();
    EXPECT_EQ(f.tools.Count(), 0);

    f.type(" Notepad ", "*.txt", "/tmp");
    f.editor.Add();
    ASSERT_EQ(f.tools.Count(), 1);
    EXPECT_EQ(f.tools.GetItem(0)->Title, QStringLiteral(" Notepad ")); // as typed
    EXPECT_EQ(f.tools.GetItem(0)->ExecPath, QStringLiteral("*.txt"));
    EXPECT_EQ(f.editor.EditIndex, 0);
    EXPECT_EQ(f.editor.Selected, 0);

    f.type("Viewer", "/usr/bin/less");
    f.editor.Add();
    EXPECT_EQ(f.titles(), QStringList({" Notepad ", "Viewer"}));
    // The first tool keeps its path, so the second Add made a new tool instead of writing the
    // boxes into the one shown.
    EXPECT_EQ(f.tools.GetItem(0)->ExecPath, QStringLiteral("*.txt"));
    EXPECT_EQ(f.editor.EditIndex, 1);
}

TEST(ExToolsEditor, AnEditReachesTheShownToolWhenAnotherIsClickedOrOnClose)
{
    Fixture f;
    f.type("A", "/a");
    f.editor.Add();
    f.type("B", "/b");
    f.editor.Add();
    // These edits are made while B (index 1) is shown; setting Selected by itself moves nothing
    // until ShowCommit runs.
    f.editor.ExecPath = QStringLiteral("/b2");
    f.editor.Title = QStringLiteral("B2");
    f.editor.Selected = 0; // click on A
    // ShowCommit first writes the boxes into the tool at EditIndex, then loads the tool at
    // Selected: B gets /b2, and the boxes now hold A's /a.
    f.editor.ShowCommit();
    EXPECT_EQ(f.tools.GetItem(1)->ExecPath, QStringLiteral("/b2"));
    EXPECT_EQ(f.editor.Lines, QStringList({"A", "B2"}));
    EXPECT_EQ(f.editor.ExecPath, QStringLiteral("/a"));

    f.editor.WorkPath = QStringLiteral("/w");
    // Close commits the pending edit to the shown tool, A, without any change of selection.
    f.editor.Close();
    EXPECT_EQ(f.tools.GetItem(0)->WorkPath, QStringLiteral("/w"));
}

TEST(ExToolsEditor, DeleteSelectsTheLineBeforeAndTheLastDeleteLeavesTheEditsFree)
{
    Fixture f;
    for (const char* title : {"A", "B", "C"}) {
        f.type(title);
        f.editor.Add();
    }
    f.editor.Selected = 0;
    f.editor.Delete();
    EXPECT_EQ(f.titles(), QStringList({"B", "C"}));
    EXPECT_EQ(f.editor.Selected, 0);
    EXPECT_EQ(f.editor.Title, QStringLiteral("B"));
    f.editor.Selected = 1;
    f.editor.Delete();
    EXPECT_EQ(f.editor.Selected, 0);
    f.editor.Delete();
    EXPECT_EQ(f.tools.Count(), 0);
    // With no tool left, both indexes are -1, yet the boxes keep B's text, so the Add that follows
    // makes a tool from them.
    EXPECT_EQ(f.editor.Selected, -1);
    EXPECT_EQ(f.editor.EditIndex, -1);
    EXPECT_EQ(f.editor.Title, QStringLiteral("B")); // kept, belonging to no tool
    f.editor.Add();
    EXPECT_EQ(f.titles(), QStringList({"B"}));
}

TEST(ExToolsEditor, MovesStopAtTheEndsAndTheEditsStayWithTheMovedTool)
{
    Fixture f;
    for (const char* title : {"A", "B", "C"}) {
        f.type(title, title);
        f.editor.Add();
    }
    f.editor.Selected = 0;
    f.editor.ShowCommit();
    // At the top, MoveUp changes nothing; MoveDown swaps the shown tool with the next one, and
    // Selected and EditIndex follow it.
    f.editor.MoveUp();
    EXPECT_EQ(f.titles(), QStringList({"A", "B", "C"}));
    f.editor.MoveDown();
    EXPECT_EQ(f.titles(), QStringList({"B", "A", "C"}));
    EXPECT_EQ(f.editor.Lines, QStringList({"B", "A", "C"}));
    EXPECT_EQ(f.editor.Selected, 1);
    EXPECT_EQ(f.editor.EditIndex, 1);
    f.editor.MoveDown();
    f.editor.MoveDown();
    EXPECT_EQ(f.titles(), QStringList({"B", "C", "A"}));
    // After two more moves A sits at index 2 (the last MoveDown stops at the end), and the edit to
    // the boxes reaches A there.
    f.editor.ExecPath = QStringLiteral("/moved");
    f.editor.ShowCommit();
    EXPECT_EQ(f.tools.GetItem(2)->ExecPath, QStringLiteral("/moved"));

    // WriteBack stores the list, so a new TExTools read from the same store sees the moved order.
    f.tools.WriteBack();
    TExTools again(f.store);
    EXPECT_EQ(again.GetItem(2)->Title, QStringLiteral("A"));
}

} // namespace
