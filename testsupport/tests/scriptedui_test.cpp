#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ScriptedUi, AnswersFromTheScriptThenDefaults)
{
    testsupport::ScopedScriptedUi scripted;
    scripted->buttons = {MsgNo};
    scripted->inputs = {std::nullopt};
    scripted->files = {QStringLiteral("/tmp/a.sql")};

    EXPECT_EQ(ui().messageBox(QStringLiteral("C"), QStringLiteral("first"), MsgIcon::Question, MsgYes | MsgNo, MsgYes), MsgNo);
    EXPECT_EQ(ui().messageBox(QStringLiteral("C"), QStringLiteral("second"), MsgIcon::Question, MsgYes | MsgNo, MsgOk), MsgYes);
    EXPECT_EQ(ui().inputBox(QStringLiteral("I"), QStringLiteral("cancelled")), std::nullopt);
    EXPECT_EQ(ui().inputBox(QStringLiteral("I"), QStringLiteral("default"), QStringLiteral("d")),
              std::optional<QString>(QStringLiteral("d")));
    EXPECT_EQ(ui().openFileName(QStringLiteral("O"), QStringLiteral("/tmp"), QString()), QStringLiteral("/tmp/a.sql"));
    EXPECT_EQ(ui().openFileName(QStringLiteral("O"), QStringLiteral("/tmp"), QString()), QString());
    EXPECT_EQ(scripted->lines,
              QStringList({"question\tC\tfirst", "question\tC\tsecond", "input\tI\tcancelled", "input\tI\tdefault",
                           "open-file\tO\t/tmp", "open-file\tO\t/tmp"}));
}
