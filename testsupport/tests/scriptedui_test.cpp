/*
 * Drives ScriptedUi through the UiService interface. Scripted answers are expected in order, and
 * the interface's defaults take over once a script has run out. Each call is recorded as a
 * tab-separated line of its kind, caption and text or folder.
 */
#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ScriptedUi, AnswersFromTheScriptThenDefaults)
{
    testsupport::ScriptedUi scripted;
    // Calls go through the base reference so that the default arguments come from UiService's
    // declarations.
    UiService& ui = scripted; // asked as a program asks, with the interface's defaults
    scripted.buttons = {MsgNo};
    scripted.inputs = {std::nullopt};
    // The middle entry pairs a path with a filter index; the plain paths keep the request's own
    // index.
    scripted.files = {QStringLiteral("/tmp/a.sql"), {QStringLiteral("/tmp/b"), 2}, QStringLiteral("/tmp/c")};

    EXPECT_EQ(ui.messageBox(QStringLiteral("C"), QStringLiteral("first"), MsgIcon::Question, MsgYes | MsgNo, MsgYes), MsgNo);
    // The button script was spent by the first call; the answer expected here is MsgYes, not the
    // MsgOk passed as default.
    EXPECT_EQ(ui.messageBox(QStringLiteral("C"), QStringLiteral("second"), MsgIcon::Question, MsgYes | MsgNo, MsgOk), MsgYes);
    EXPECT_EQ(ui.inputBox(QStringLiteral("I"), QStringLiteral("cancelled")), std::nullopt);
    // The input script held one entry, so this call falls back to the default text "d".
    EXPECT_EQ(ui.inputBox(QStringLiteral("I"), QStringLiteral("default"), QStringLiteral("d")),
              std::optional<QString>(QStringLiteral("d")));
    // A scripted path is OK on the preselected type unless the script names another;
    // the default extension is added to a name without one, as the dialog does.
    const FileDialogRequest open{.caption = QStringLiteral("O"),
                                 .folder = QStringLiteral("/tmp"),
                                 .filter = QStringLiteral("A|*.a|B|*.b|C|*.c"),
                                 .filterIndex = 3,
                                 .defaultExt = QStringLiteral(".sql")};
    const FileChoice first = ui.openFileName(open);
    EXPECT_EQ(first.path, QStringLiteral("/tmp/a.sql"));
    EXPECT_EQ(first.filterIndex, 3);
    const FileChoice second = ui.saveFileName(open);
    // "/tmp/b" has no extension, so ".sql" is appended, and the scripted index 2 replaces the
    // requested 3.
    EXPECT_EQ(second.path, QStringLiteral("/tmp/b.sql"));
    EXPECT_EQ(second.filterIndex, 2);
    // This request names no defaultExt, so "/tmp/c" comes back as scripted.
    EXPECT_EQ(ui.saveFileName({.caption = QStringLiteral("S")}).path, QStringLiteral("/tmp/c"));
    // All three scripted files have been used, so a fourth request is cancelled.
    EXPECT_TRUE(ui.openFileName(open).cancelled());
    EXPECT_EQ(scripted.lines,
              QStringList({"question\tC\tfirst", "question\tC\tsecond", "input\tI\tcancelled", "input\tI\tdefault",
                           "open-file\tO\t/tmp", "save-file\tO\t/tmp", "save-file\tS\t", "open-file\tO\t/tmp"}));
    // Only the four file calls are kept as requests; message and input calls show only in lines.
    ASSERT_EQ(scripted.fileRequests.size(), 4u);
    EXPECT_EQ(scripted.fileRequests[0].filter, QStringLiteral("A|*.a|B|*.b|C|*.c"));
}
