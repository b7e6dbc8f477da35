// tools/demo as an operator runs it: started, then ended with SIGTERM (the desktop
// closing the terminal), after which nothing it started may be left running.
#include "testsupport/files.h"
#include "testsupport/programrun.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Running processes ("pid executable command line") whose executable lies below `folder` or
// whose command line names it: the demo's programs, modules and helpers.
QStringList processesOf(const QString& folder)
{
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toInt(&numeric);
        if (!numeric)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
        QByteArray command = testsupport::readFile(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        command.replace('\0', ' ');
        if (exe.startsWith(folder + QLatin1Char('/')) || command.contains(folder.toUtf8()))
            found << pid + QLatin1Char(' ') + exe + QLatin1Char(' ') + QString::fromUtf8(command);
    }
    return found;
}

// Whatever of the demo is still running when the test ends (a failed run) goes, so
// that no test leaves a process behind.
struct LeftoverKiller {
    QString folder;
    ~LeftoverKiller()
    {
        for (const QString& line : processesOf(folder))
            ::kill(pid_t(line.section(QLatin1Char(' '), 0, 0).toInt()), SIGKILL);
    }
};

bool isRunning(const QStringList& processes, const QString& program)
{
    for (const QString& line : processes)
        if (QFileInfo(line.section(QLatin1Char(' '), 1, 1)).fileName() == program)
            return true;
    return false;
}

TEST(DemoScript, SigtermLeavesNoneOfItsProgramsRunning)
{
    if (qEnvironmentVariableIsEmpty("WINZELK_DB_PORT"))
        GTEST_SKIP() << "no database server (tools/db env)";
    testsupport::TempFolder demo;
    const QString folder = QDir(demo.path()).filePath(QStringLiteral("dovrant"));
    const LeftoverKiller killer{folder};
    testsupport::ProgramRun run(demo.path());
    run.setEnvironment(QStringLiteral("WINZELK_DEMO_PREBUILT"), QStringLiteral("1"));
    run.setEnvironment(QStringLiteral("WINZELK_DEMO_DIR"), demo.path());
    run.setEnvironment(QStringLiteral("BUILD_DIR"), QStringLiteral(BUILD_DIR));
    ASSERT_TRUE(run.start(QStringLiteral("/bin/bash"), {QStringLiteral(DEMO_SCRIPT), QStringLiteral("dovrant")}));

    // The workstation, the modules it starts from the demo folder, and the helpers.
    QStringList processes;
    const bool allUp = testsupport::waitUntil(
        [&] {
            processes = processesOf(folder);
            for (const char* program : {"dovrant", "ombrin", "subscribermodule", "vorlink_com", "fake_centre", "fakescanner"})
                if (!isRunning(processes, QString::fromLatin1(program)))
                    return false;
            return true;
        },
        120000);
    ASSERT_TRUE(allUp) << processes.join(QLatin1Char('\n')).toStdString() << "\n" << run.errorOutput().toStdString();

    run.terminate();
    ASSERT_TRUE(run.waitEnded(30000));
    EXPECT_EQ(processesOf(folder), QStringList());
}

} // namespace
