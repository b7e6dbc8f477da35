// tools/db asked about its server with another WINZELK_DB_PORT than the one it was
// started with: it tells the port the server listens on and never moves it silently.
#include "testsupport/files.h"
#include "testsupport/network.h"
#include "testsupport/programrun.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder as WINZELK_DB_DIR and two ports from freePort:
// m_started, the one the server is started on, and m_other, the one the script is then asked with.
class DbScript : public ::testing::Test {
protected:
    // Stops by the start port, so a server that a failed test left running does not outlive the
    // test.
    void TearDown() override { db("stop", m_started); }

    struct Said {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Runs tools/db with the folder and port in its environment. If it has not finished within 120
    // s, it returns a default Said: exit code -1 and empty outputs, which every check below fails
    // on.
    Said db(const char* verb, int port)
    {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINZELK_DB_DIR"), m_folder.path());
        environment.insert(QStringLiteral("WINZELK_DB_PORT"), QString::number(port));
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral(DB_SCRIPT), {QString::fromLatin1(verb)});
        if (!run.waitForFinished(120000))
            return {};
        return {run.exitCode(), QString::fromUtf8(run.readAllStandardOutput()), QString::fromUtf8(run.readAllStandardError())};
    }

    testsupport::TempFolder m_folder;
    const int m_started = testsupport::freePort();
    const int m_other = testsupport::freePort();
};

TEST_F(DbScript, ARunningServerKeepsItsPortAndSaysWhichItIs)
{
    ASSERT_EQ(db("start", m_started).exitCode, 0);
    const QString started = QString::number(m_started);
    const QString other = QString::number(m_other);

    // Asked with the other port, status exits 3. Its output names the real port, closed by ')',
    // and its error output says the server is not on the other port.
    const Said status = db("status", m_other);
    EXPECT_EQ(status.exitCode, 3);
    EXPECT_TRUE(status.out.contains(QStringLiteral("port ") + started + QLatin1Char(')'))) << status.out.toStdString();
    EXPECT_TRUE(status.err.contains(QStringLiteral("not on ") + other)) << status.err.toStdString();

    const Said start = db("start", m_other);
    EXPECT_EQ(start.exitCode, 1);
    EXPECT_TRUE(start.err.contains(QStringLiteral("runs on port ") + started)) << start.err.toStdString();

    // The address printed reaches the server.
    const Said env = db("env", m_other);
    // The trailing space makes the check match the whole number, so with a started port of 5433 a
    // line reading "WINZELK_DB_PORT=54331 " does not pass.
    EXPECT_TRUE(env.out.contains(QStringLiteral("WINZELK_DB_PORT=") + started + QLatin1Char(' '))) << env.out.toStdString();
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_started));
    EXPECT_TRUE(probe.waitForConnected(testsupport::kDefaultWaitMs));

    EXPECT_EQ(db("status", m_started).exitCode, 0);
    // A stop asked with the wrong port still ends the server on the started port, as the next
    // status shows with exit 1 and "stopped".
    EXPECT_EQ(db("stop", m_other).exitCode, 0);
    const Said stopped = db("status", m_started);
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(stopped.out, QStringLiteral("stopped\n"));
}

} // namespace
