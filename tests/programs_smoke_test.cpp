#include "testsupport/files.h"
#include "testsupport/programrun.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Long enough for a program that ends by itself to have done so.
constexpr int kSettleMs = 1500;

struct ProgramCase {
    const char* name;
    const char* path;
    QStringList arguments;
    // The exit code when it ends by itself: Dovrant's start without its settings
    // file is a failed start, which a script must be able to tell.
    int endingAlone = 0;
};

// Each program starts headless with UI_LOG, stays up, and ends its session with
// exit code 0 on SIGTERM (or ends by itself, with its code, when it has nothing to
// run on).
class ProgramSmoke : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramSmoke, StartsAndEndsCleanlyOnTerminate)
{
    const ProgramCase& c = GetParam();
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    testsupport::ProgramRun run(folder.path());
    QStringList arguments = c.arguments;
    for (QString& a : arguments)
        a.replace(QStringLiteral("%DIR%"), folder.path());
    ASSERT_TRUE(run.start(QString::fromUtf8(c.path), arguments)) << c.name;
    bool signalled = false;
    if (!run.waitEnded(kSettleMs)) {
        // A slow start may still end by itself here; otherwise it must take the signal.
        if (run.waitCatchesTerminate()) {
            run.terminate();
            signalled = true;
        }
        ASSERT_TRUE(run.waitEnded()) << c.name << " did not end on SIGTERM";
    }
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.name;
    // Signalled, it may still have ended alone just before the signal came.
    if (signalled && run.exitCode() != c.endingAlone) {
        EXPECT_EQ(run.exitCode(), 0) << c.name << "\n" << run.errorOutput().constData();
    } else {
        EXPECT_EQ(run.exitCode(), c.endingAlone) << c.name << "\n" << run.errorOutput().constData();
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ProgramSmoke,
                         testing::Values(ProgramCase{"dovrant", DOVRANT_PATH, {}, 1},
                                         ProgramCase{"vorlink_com",
                                                     VORLINK_PATH,
                                                     {QStringLiteral("-i"), QStringLiteral("%DIR%/vorlink.ini"),
                                                      QStringLiteral("-n"), QStringLiteral("smoke%1").arg(::getpid())}},
                                         ProgramCase{"quarim", QUARIM_PATH, {}}),
                         [](const testing::TestParamInfo<ProgramCase>& testCase) { return std::string(testCase.param.name); });

} // namespace
