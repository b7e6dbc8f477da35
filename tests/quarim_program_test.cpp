#include "admin/shell/connectionstore.h"
#include "admin/shell/passwordcipher.h"
#include "admin/shell/settingsstore.h"

#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "testsupport/files.h"
#include "testsupport/programrun.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/testaccess.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

// The settings go through a whole run: read at start, written back at the end.
TEST(QuarimProgram, SettingsRoundTripThroughStartAndExit)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("quarim.settings"));
    const QString profile = QStringLiteral("Software/Veltro/Quarim/DumpOptions/Profiles/Nightly");
    {
        quarim::SettingsStore store(file);
        store.writeString(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("SQLMemoTabStops"), QStringLiteral("4,8,12"));
        store.writeString(profile, QStringLiteral("TargetPassword"), QStringLiteral("old plain"));
        ASSERT_TRUE(store.save());
    }
    testsupport::ProgramRun run(folder.path());
    run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), file);
    ASSERT_TRUE(run.start(QStringLiteral(QUARIM_PATH)));
    // At the first moment it can: a logout while the window is still being built
    // ends the session as well as a later one.
    ASSERT_TRUE(run.waitCatchesTerminate());
    run.terminate();
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(run.exitCode(), 0) << run.errorOutput().constData();

    quarim::SettingsStore store(file);
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.readString(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("SQLMemoTabStops")),
              QStringLiteral("4,8,12"));
    EXPECT_EQ(store.readString(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("SQLMemoWordWrap")),
              QStringLiteral("false"));
    EXPECT_FALSE(store.valueExists(profile, QStringLiteral("TargetPassword")));
    EXPECT_EQ(quarim::DecodePassword(store.readString(profile, QStringLiteral("TargetPwd")).value_or(QString())),
              QStringLiteral("old plain"));
}

// Any argument goes to the command-line runner: no window and no display needed,
// the runner's exit code, and the settings still written back.
TEST(QuarimProgram, AnArgumentRunsTheCommandLineWithoutAWindow)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("quarim.settings"));
    testsupport::ProgramRun run(folder.path());
    run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), file);
    run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
    ASSERT_TRUE(run.start(QStringLiteral(QUARIM_PATH), {QStringLiteral("/dump"), QStringLiteral("dumpname=x")}));
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(run.exitCode(), 3);
    const QByteArray errors = run.errorOutput();
    EXPECT_TRUE(errors.contains("Could not find dump profile x.")) << errors.constData();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(run.uiLogPath()) && !testsupport::readFile(run.uiLogPath()).isEmpty());
}

// An installation without one of the libraries beside the program file: what can
// still run runs, and a command line never ends with 1, which schedulers take for a
// dump done.
TEST(QuarimProgram, AMissingLibraryIsNamedAndNeverPassesForSuccess)
{
    struct Case {
        const char* name;
        QStringList libraries;
        QStringList arguments;
        int exitCode;
        const char* error;
    };
    const QStringList dump{QStringLiteral("/dump"), QStringLiteral("dumpname=x")};
    const QStringList shown{QStringLiteral("/dump"), QStringLiteral("dumpname=x"), QStringLiteral("/showprog")};
    const Case cases[] = {
        {"no command line", {QStringLiteral("quarim_windows.so")}, dump, 4, "cannot load the command line"},
        {"no command line, progress asked", {QStringLiteral("quarim_windows.so")}, shown, 4, "cannot load the command line"},
        // The progress is printed instead of shown.
        {"no windows, progress asked", {QStringLiteral("quarim_commandline.so")}, shown, 3, "Could not find dump profile x."},
        {"no windows, a window", {QStringLiteral("quarim_commandline.so")}, {}, 1, "cannot load the window program"},
    };
    const QString built = QFileInfo(QStringLiteral(QUARIM_PATH)).absolutePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        ASSERT_TRUE(folder.isValid());
        for (const QString& name : QStringList{QStringLiteral("quarim")} + c.libraries)
            ASSERT_TRUE(QFile::copy(QDir(built).filePath(name), folder.filePath(name)));
        testsupport::ProgramRun run(folder.path());
        run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), folder.filePath(QStringLiteral("quarim.settings")));
        run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ASSERT_TRUE(run.start(folder.filePath(QStringLiteral("quarim")), c.arguments));
        ASSERT_TRUE(run.waitEnded());
        EXPECT_EQ(run.exitCode(), c.exitCode);
        const QByteArray errors = run.errorOutput();
        EXPECT_TRUE(errors.contains(c.error)) << errors.constData();
    }
}

class QuarimSignals : public testsupport::TempDatabaseTest {
protected:
    // The server's connection ids of the test's user now.
    QSet<qint64> connectionIds()
    {
        if (!m_server.Connected()) {
            m_server.SetHost(db().host);
            m_server.SetPort(quint16(db().port));
            m_server.SetUserName(db().user);
            m_server.SetPassword(db().password);
            m_server.Open();
        }
        mysqlaccess::TMySQLDataset ids;
        ids.SetServer(&m_server);
        ids.SetSQL(QStringLiteral("select id from information_schema.processlist where user = '%1'").arg(db().user));
        ids.Open();
        QSet<qint64> result;
        for (; !ids.Eof(); ids.Next())
            result.insert(ids.Fields(0)->AsLargeInt());
        return result;
    }

    testsupport::TestAccess m_access;
    mysqlaccess::TMySQLServer m_server{m_access};
};

// Idle with its connection open, the program ends cleanly on each signal a session
// or a terminal sends, and on Ctrl+C followed by the terminal's own SIGTERM at gaps
// from none to past the end of the session: exit code 0, the settings written.
TEST_F(QuarimSignals, EverySignalThatEndsASessionEndsTheProgramCleanly)
{
    struct Case {
        std::vector<int> sent;
        int gapMs;
    };
    const std::vector<Case> cases
        = {{{SIGINT}, 0},          {{SIGTERM}, 0},          {{SIGHUP}, 0},           {{SIGINT, SIGTERM}, 0},
           {{SIGINT, SIGTERM}, 5}, {{SIGINT, SIGTERM}, 20}, {{SIGINT, SIGTERM}, 50}, {{SIGINT, SIGTERM}, 150}};
    for (const auto& [sent, gapMs] : cases) {
        testsupport::TempFolder folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("quarim.settings"));
        {
            quarim::SettingsStore store(file);
            const QString key = quarim::ConnectionKey(QStringLiteral("T"));
            store.writeString(key, QStringLiteral("ConnectionName"), QStringLiteral("T"));
            store.writeString(key, QStringLiteral("Host"), db().host);
            store.writeInteger(key, QStringLiteral("Port"), qint32(db().port));
            store.writeString(key, QStringLiteral("UserName"), db().user);
            store.writeString(key, QStringLiteral("Pwd"), quarim::EncodePassword(db().password));
            store.writeInteger(key, QStringLiteral("AutoConnect"), 1);
            ASSERT_TRUE(store.save());
        }
        const QSet<qint64> before = connectionIds();
        testsupport::ProgramRun run(folder.path());
        run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), file);
        ASSERT_TRUE(run.start(QStringLiteral(QUARIM_PATH)));
        ASSERT_TRUE(run.waitCatchesTerminate());
        // Up, with its connection open (or another test's: then the case is only
        // the more idle).
        ASSERT_TRUE(testsupport::waitUntil([&] { return !(connectionIds() - before).isEmpty(); }));
        for (size_t i = 0; i < sent.size(); ++i) {
            if (i > 0)
                QThread::msleep(gapMs); // where the second signal falls, not what the test waits for
            run.sendSignal(sent[i]);
        }
        ASSERT_TRUE(run.waitEnded());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << sent.front() << " gap " << gapMs;
        EXPECT_EQ(run.exitCode(), 0) << sent.front() << " gap " << gapMs << run.errorOutput().constData();
        quarim::SettingsStore store(file);
        ASSERT_TRUE(store.load());
        EXPECT_TRUE(store.valueExists(quarim::ConnectionKey(QStringLiteral("T")), QStringLiteral("ConnectionName")));
        EXPECT_TRUE(store.valueExists(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("SQLMemoTabStops")))
            << sent.front();
    }
}

} // namespace
