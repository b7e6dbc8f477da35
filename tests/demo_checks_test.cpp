// What tools/demo finds out before it installs, builds or starts anything: a run of
// the same demo still going, and a port of the demo that another program holds. The
// script runs from a copy of tools/ whose deps, build and db only note that they ran.
#include "testsupport/files.h"
#include "testsupport/network.h"
#include "testsupport/programrun.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

constexpr int kReachedTheBuild = 7;

class DemoChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDir source = QFileInfo(QStringLiteral(DEMO_SCRIPT)).dir();
        ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("tools"))));
        for (const char* name : {"demo", "demo-programs", "demo-odbc"})
            ASSERT_TRUE(QFile::copy(source.filePath(QString::fromLatin1(name)),
                                    m_root.filePath(QStringLiteral("tools/") + QString::fromLatin1(name))));
        // deps notes itself; the build notes itself and stops the script there.
        ASSERT_TRUE(stub("deps", "echo deps >> \"$(dirname \"$0\")/../called\""));
        ASSERT_TRUE(stub("build", "echo build >> \"$(dirname \"$0\")/../called\"; exit 7"));
        ASSERT_TRUE(stub("db", "echo db >> \"$(dirname \"$0\")/../called\""));
        for (const char* name : {"WINZELK_DEMO_HUB_PORT", "WINZELK_DEMO_CENTRE_PORT", "WINZELK_DEMO_WORKSTATION_CENTRE_PORT"})
            m_ports[QString::fromLatin1(name)] = testsupport::freePort();
    }

    // tools/demo <program>; its exit code.
    int runDemo(const QString& program)
    {
        testsupport::ProgramRun run(m_root.path());
        run.setEnvironment(QStringLiteral("WINZELK_DEMO_DIR"), demoDir());
        run.setEnvironment(QStringLiteral("BUILD_DIR"), m_root.filePath(QStringLiteral("build")));
        for (auto it = m_ports.cbegin(); it != m_ports.cend(); ++it)
            run.setEnvironment(it.key(), QString::number(it.value()));
        if (!run.start(QStringLiteral("/bin/bash"), {m_root.filePath(QStringLiteral("tools/demo")), program})
            || !run.waitEnded(60000))
            return -1;
        m_said = QString::fromUtf8(run.errorOutput());
        return run.exitCode();
    }

    QString demoDir() const { return m_root.filePath(QStringLiteral("demo")); }
    QByteArray called() const { return m_root.read(QStringLiteral("called")); }

    testsupport::TempFolder m_root;
    QMap<QString, int> m_ports;
    QString m_said;

private:
    bool stub(const char* name, const char* body)
    {
        const QString path = m_root.filePath(QStringLiteral("tools/") + QString::fromLatin1(name));
        return testsupport::writeFile(path, QByteArray("#!/usr/bin/env bash\n") + body + '\n')
            && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// A program of the demo folder that keeps running: a copy of fake_centre listening on a port.
class FolderProgram {
public:
    FolderProgram(const QString& folder, int port)
        : m_run(folder)
    {
        QDir().mkpath(folder);
        const QString copy = QDir(folder).filePath(QStringLiteral("fake_centre"));
        m_started = QFile::copy(QStringLiteral(FAKE_CENTRE), copy)
            && testsupport::placeProjectLibraries(QStringLiteral(FAKE_CENTRE), folder)
            && m_run.start(copy, {QStringLiteral("--port"), QString::number(port)}) && testsupport::waitUntil([port] {
                        QTcpSocket probe;
                        probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
                        return probe.waitForConnected(1000);
                    });
    }
    bool started() const { return m_started; }

private:
    testsupport::ProgramRun m_run;
    bool m_started = false;
};

TEST_F(DemoChecks, ASecondStartSaysSoBeforeInstallingBuildingOrStartingTheServer)
{
    FolderProgram first(QDir(demoDir()).filePath(QStringLiteral("quarim")), testsupport::freePort());
    ASSERT_TRUE(first.started());

    EXPECT_EQ(runDemo(QStringLiteral("quarim")), 1);
    EXPECT_TRUE(m_said.contains(QStringLiteral("already runs"))) << m_said.toStdString();
    EXPECT_EQ(called(), QByteArray());
}

// Another program listening on a port the demo would take: it names the port and
// stops before anything else; the link demo's hub may be this installation's own
// workstation's.
TEST_F(DemoChecks, APortHeldByAnotherProgramStopsTheDemoFirst)
{
    struct Case {
        const char* program;
        const char* port;
    };
    for (const Case& c : {Case{"dovrant", "WINZELK_DEMO_HUB_PORT"}, Case{"dovrant", "WINZELK_DEMO_WORKSTATION_CENTRE_PORT"},
                          Case{"vorlink", "WINZELK_DEMO_HUB_PORT"}, Case{"vorlink", "WINZELK_DEMO_CENTRE_PORT"}}) {
        SCOPED_TRACE(std::string(c.program) + " " + c.port);
        QFile::remove(m_root.filePath(QStringLiteral("called")));
        QTcpServer other;
        ASSERT_TRUE(other.listen(QHostAddress::LocalHost, quint16(m_ports.value(QString::fromLatin1(c.port)))));

        EXPECT_EQ(runDemo(QString::fromLatin1(c.program)), 1);
        EXPECT_TRUE(m_said.contains(QStringLiteral("port %1 ").arg(other.serverPort()))) << m_said.toStdString();
        EXPECT_EQ(called(), QByteArray());
    }

    // Free ports: the demo goes on to install and build.
    QFile::remove(m_root.filePath(QStringLiteral("called")));
    EXPECT_EQ(runDemo(QStringLiteral("dovrant")), kReachedTheBuild) << m_said.toStdString();
    EXPECT_EQ(called(), QByteArray("deps\nbuild\n"));
}

TEST_F(DemoChecks, TheLinkDemoTakesTheHubOfItsOwnWorkstationDemo)
{
    FolderProgram workstation(QDir(demoDir()).filePath(QStringLiteral("dovrant")),
                              m_ports.value(QStringLiteral("WINZELK_DEMO_HUB_PORT")));
    ASSERT_TRUE(workstation.started());

    EXPECT_EQ(runDemo(QStringLiteral("vorlink")), kReachedTheBuild) << m_said.toStdString();
    EXPECT_EQ(called(), QByteArray("deps\nbuild\n"));
}

} // namespace
