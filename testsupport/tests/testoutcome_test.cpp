/*
 * Reruns this test executable on chosen probe tests and checks its exit code. A run where every
 * test passes gives 0. A pass mixed with a skip gives kSkippedExitCode, and any failure gives 1,
 * even beside a skip. With WINZELK_TEST_NO_SKIPS set, a skip counts as a failure.
 */
#include "testsupport/testoutcome.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Run only by the test below, as children of this executable.
TEST(DISABLED_OutcomeProbe, Passes)
{
}
TEST(DISABLED_OutcomeProbe, Skips)
{
    GTEST_SKIP() << "probe";
}
TEST(DISABLED_OutcomeProbe, Fails)
{
    ADD_FAILURE() << "probe";
}

// Gives -1 when the child does not finish within 60 seconds or ends by a crash, a value no case
// expects.
int runProbes(const char* filter, bool noSkips)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed first so that a value inherited from this run cannot turn the no-skips rule on for a
    // case that asks without it.
    environment.remove(QStringLiteral("WINZELK_TEST_NO_SKIPS"));
    if (noSkips)
        environment.insert(QStringLiteral("WINZELK_TEST_NO_SKIPS"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // The DISABLED_ prefix keeps the probes out of ordinary runs, so the flag is needed to run
    // them here.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit)
        return -1;
    return child.exitCode();
}

TEST(TestOutcome, SkipsShowAsSkippedNeverHideAFailure)
{
    const struct {
        const char* filter;
        bool noSkips;
        int exitCode;
    } cases[] = {
        {"DISABLED_OutcomeProbe.Passes", false, 0},
        {"DISABLED_OutcomeProbe.Passes:DISABLED_OutcomeProbe.Skips", false, testsupport::kSkippedExitCode},
        {"DISABLED_OutcomeProbe.Skips:DISABLED_OutcomeProbe.Fails", false, 1},
        {"DISABLED_OutcomeProbe.Skips", true, 1},
        {"DISABLED_OutcomeProbe.Passes", true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runProbes(c.filter, c.noSkips), c.exitCode) << c.filter << (c.noSkips ? " (no skips)" : "");
}

} // namespace
