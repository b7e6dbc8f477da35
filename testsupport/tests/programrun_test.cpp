#include "testsupport/programrun.h"

#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A shell stands in for a program: it reports the environment it was given
// through its box log, as the programs do under UI_LOG.
TEST(ProgramRun, RunsHeadlessInItsFolderAndReadsTheBoxes)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    testsupport::ProgramRun run(folder.path());
    ASSERT_TRUE(run.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"),
                           QStringLiteral("printf 'info\\t%s\\t%s\\n' \"$QT_QPA_PLATFORM\" \"$XDG_RUNTIME_DIR\" >> \"$UI_LOG\";"
                                          " printf 'info\\tfolder\\t%s\\n' \"$(pwd)\" >> \"$UI_LOG\"; exit 3")}));
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(run.exitCode(), 3);
    EXPECT_EQ(run.boxes(), (QStringList{"info\toffscreen\t" + folder.path(), "info\tfolder\t" + folder.path()}));
    EXPECT_EQ(run.uiLogPath(), folder.filePath(QStringLiteral("ui.log")));
}

TEST(ProgramRun, ASignalEndsARunningProgram)
{
    testsupport::TempFolder folder;
    testsupport::ProgramRun run(folder.path());
    ASSERT_TRUE(run.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")}));
    EXPECT_TRUE(run.isRunning());
    run.sendSignal(SIGTERM);
    ASSERT_TRUE(run.waitEnded());
    EXPECT_FALSE(run.isRunning());
}

// Asked to end at once, a program that takes the signal only after a while still
// ends through its own handler, however slowly the machine let it start.
TEST(ProgramRun, TerminateWaitsUntilTheProgramCanTakeIt)
{
    testsupport::TempFolder folder;
    testsupport::ProgramRun run(folder.path());
    ASSERT_TRUE(run.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("sleep 0.5; trap 'exit 7' TERM; while :; do sleep 0.05; done")}));
    run.terminate();
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 7);
}

// The moment a program can take SIGTERM as a request rather than die of it.
TEST(ProgramRun, WaitsUntilTheProgramCatchesTerminate)
{
    testsupport::TempFolder folder;
    testsupport::ProgramRun ignoring(folder.path());
    ASSERT_TRUE(ignoring.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")}));
    EXPECT_FALSE(ignoring.waitCatchesTerminate(200));

    testsupport::ProgramRun catching(folder.path());
    ASSERT_TRUE(
        catching.start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("sleep 0.3; trap 'exit 7' TERM; while :; do sleep 0.05; done")}));
    ASSERT_TRUE(catching.waitCatchesTerminate());
    catching.terminate();
    ASSERT_TRUE(catching.waitEnded());
    EXPECT_EQ(catching.exitCode(), 7);
}

} // namespace
