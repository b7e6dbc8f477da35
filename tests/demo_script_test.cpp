// tools/demo as an operator runs it: started, then ended with SIGTERM (the desktop
// closing the terminal), after which nothing it started may be left running.
#include "platform/codepage.h"
#include "testsupport/files.h"
#include "testsupport/network.h"
#include "testsupport/programrun.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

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

// The demo's hub and centres on ports no other test or installation takes.
void setFreePorts(testsupport::ProgramRun& run)
{
    for (const char* name : {"WINZELK_DEMO_HUB_PORT", "WINZELK_DEMO_CENTRE_PORT", "WINZELK_DEMO_WORKSTATION_CENTRE_PORT"})
        run.setEnvironment(QString::fromLatin1(name), QString::number(testsupport::freePort()));
}

// tools/demo dovrant run from a temporary folder as an operator starts it.
class DemoRun {
public:
    DemoRun()
        : m_folder(QDir(m_demo.path()).filePath(QStringLiteral("dovrant")))
        , m_killer{m_folder}
        , m_run(m_demo.path())
    {
        m_run.setEnvironment(QStringLiteral("WINZELK_DEMO_PREBUILT"), QStringLiteral("1"));
        m_run.setEnvironment(QStringLiteral("WINZELK_DEMO_DIR"), m_demo.path());
        m_run.setEnvironment(QStringLiteral("BUILD_DIR"), QStringLiteral(BUILD_DIR));
        setFreePorts(m_run);
    }
    bool start() { return m_run.start(QStringLiteral("/bin/bash"), {QStringLiteral(DEMO_SCRIPT), QStringLiteral("dovrant")}); }
    const QString& folder() const { return m_folder; }
    testsupport::ProgramRun& run() { return m_run; }
    // Whether the work journal's daily files hold the text.
    bool journalHas(const QString& text) const
    {
        const QByteArray storedText = platform::fromUnicode(text, platform::CodePage::Cp1251);
        const QDir log(QDir(m_folder).filePath(QStringLiteral("log")));
        for (const QString& name : log.entryList({QStringLiteral("*.log")}, QDir::Files))
            if (testsupport::readFile(log.filePath(name)).contains(storedText))
                return true;
        return false;
    }

private:
    testsupport::TempFolder m_demo;
    QString m_folder;
    LeftoverKiller m_killer;
    testsupport::ProgramRun m_run;
};

// The demo loads its data into the server tools/db env names.
class DemoScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("WINZELK_DB_PORT"))
            GTEST_SKIP() << "no database server (tools/db env)";
    }
};

TEST_F(DemoScript, SigtermLeavesNoneOfItsProgramsRunning)
{
    DemoRun demo;
    ASSERT_TRUE(demo.start());

    // The workstation, the modules it starts from the demo folder, and the helpers.
    QStringList processes;
    const bool allUp = testsupport::waitUntil([&] {
        processes = processesOf(demo.folder());
        for (const char* program : {"dovrant", "ombrin", "subscribermodule", "vorlink_com", "fake_centre", "fakescanner"})
            if (!isRunning(processes, QString::fromLatin1(program)))
                return false;
        return true;
    });
    ASSERT_TRUE(allUp) << processes.join(QLatin1Char('\n')).toStdString() << "\n" << demo.run().errorOutput().toStdString();

    demo.run().terminate();
    ASSERT_TRUE(demo.run().waitEnded());
    EXPECT_EQ(processesOf(demo.folder()), QStringList());
}

// A second start of the same demo while the first runs says so and leaves the first
// alone: its data, its settings and its programs.
TEST_F(DemoScript, ASecondStartLeavesTheRunningDemoAlone)
{
    DemoRun demo;
    ASSERT_TRUE(demo.start());
    QString workstation;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (const QString& line : processesOf(demo.folder()))
            if (QFileInfo(line.section(QLatin1Char(' '), 1, 1)).fileName() == u"dovrant")
                workstation = line.section(QLatin1Char(' '), 0, 0);
        return !workstation.isEmpty() && isRunning(processesOf(demo.folder()), QStringLiteral("ombrin"));
    })) << demo.run().errorOutput().toStdString();
    const QByteArray settings = testsupport::readFile(QDir(demo.folder()).filePath(QStringLiteral("winzelk.ini")));

    testsupport::ProgramRun again(demo.folder());
    again.setEnvironment(QStringLiteral("WINZELK_DEMO_PREBUILT"), QStringLiteral("1"));
    again.setEnvironment(QStringLiteral("WINZELK_DEMO_DIR"), QFileInfo(demo.folder()).path());
    again.setEnvironment(QStringLiteral("BUILD_DIR"), QStringLiteral(BUILD_DIR));
    setFreePorts(again);
    ASSERT_TRUE(again.start(QStringLiteral("/bin/bash"), {QStringLiteral(DEMO_SCRIPT), QStringLiteral("dovrant")}));
    ASSERT_TRUE(again.waitEnded());
    EXPECT_EQ(again.exitCode(), 1);
    EXPECT_TRUE(again.errorOutput().contains("already runs")) << "no reason given";

    const QStringList processes = processesOf(demo.folder());
    EXPECT_EQ(processes.filter(QRegularExpression(QStringLiteral("^") + workstation + QLatin1Char(' '))).size(), 1)
        << "the first run's workstation ended\n"
        << processes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(testsupport::readFile(QDir(demo.folder()).filePath(QStringLiteral("winzelk.ini"))), settings);

    demo.run().terminate();
    ASSERT_TRUE(demo.run().waitEnded());
    EXPECT_EQ(processesOf(demo.folder()), QStringList());
}

// Starting the demo again while a program of the last run still maps its libraries
// leaves that program's files whole: the links replace the names, never the bytes.
TEST(DemoPrograms, ALinkReplacesTheNameNotTheFileARunningProgramHolds)
{
    testsupport::TempFolder bin;
    testsupport::TempFolder folder;
    const QString library = QStringLiteral("libplatform.so");
    ASSERT_TRUE(testsupport::writeFile(QDir(folder.path()).filePath(library), "the running one"));
    ASSERT_TRUE(testsupport::writeFile(QDir(bin.path()).filePath(library), "the new build"));
    QFile held(QDir(folder.path()).filePath(library));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));

    testsupport::ProgramRun copy(folder.path());
    const QString script = QFileInfo(QStringLiteral(DEMO_SCRIPT)).dir().filePath(QStringLiteral("demo-programs"));
    ASSERT_TRUE(copy.start(QStringLiteral("/bin/bash"),
                           {QStringLiteral("-c"), QStringLiteral("source \"$0\" && copy_programs \"$1\" \"$2\""), script,
                            bin.path(), folder.path()}));
    ASSERT_TRUE(copy.waitEnded());
    ASSERT_EQ(copy.exitCode(), 0) << copy.errorOutput().toStdString();

    EXPECT_EQ(held.readAll(), QByteArray("the running one"));
    EXPECT_EQ(testsupport::readFile(QDir(folder.path()).filePath(library)), QByteArray("the new build"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{library});
    // One file for the build and every demo folder, not a copy each.
    struct stat built {};
    struct stat shared {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(bin.path()).filePath(library)).constData(), &built), 0);
    ASSERT_EQ(::stat(QFile::encodeName(QDir(folder.path()).filePath(library)).constData(), &shared), 0);
    EXPECT_EQ(shared.st_ino, built.st_ino);
}

} // namespace
