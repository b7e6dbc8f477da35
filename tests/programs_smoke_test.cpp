#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

struct ProgramCase {
    const char* name;
    const char* path;
    QStringList arguments;
};

// Each program starts headless with UI_LOG, stays up, and ends its session with
// exit code 0 on SIGTERM (or ends by itself with 0 when it has nothing to run on).
class ProgramSmoke : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramSmoke, StartsAndEndsCleanlyOnTerminate)
{
    const ProgramCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("UI_LOG"), folder.filePath(QStringLiteral("ui.log")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A lock folder of its own, so a copy running elsewhere never turns this one away.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder.path());
    QStringList arguments = c.arguments;
    for (QString& a : arguments)
        a.replace(QStringLiteral("%DIR%"), folder.path());
    process.start(QString::fromUtf8(c.path), arguments);
    ASSERT_TRUE(process.waitForStarted(10000)) << c.name;
    if (!process.waitForFinished(1500)) {
        ::kill(pid_t(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(20000)) << c.name << " did not end on SIGTERM";
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.name;
    EXPECT_EQ(process.exitCode(), 0) << c.name << "\n" << process.readAllStandardError().constData();
}

INSTANTIATE_TEST_SUITE_P(
    AllPrograms, ProgramSmoke,
    testing::Values(ProgramCase{"dovrant", DOVRANT_PATH, {}},
                    ProgramCase{"vorlink_com", VORLINK_PATH,
                                {QStringLiteral("-i"), QStringLiteral("%DIR%/vorlink.ini"), QStringLiteral("-n"),
                                 QStringLiteral("smoke%1").arg(::getpid())}},
                    ProgramCase{"quarim", QUARIM_PATH, {}}),
    [](const testing::TestParamInfo<ProgramCase>& testCase) { return std::string(testCase.param.name); });

} // namespace
