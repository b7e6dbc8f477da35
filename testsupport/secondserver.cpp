#include "testsupport/secondserver.h"

#include <QFile>
#include <QProcess>

#include <csignal>

namespace testsupport {

namespace {
constexpr unsigned kPortsApart = 10;
constexpr int kToolWaitMs = 120000;
} // namespace

SecondServer::SecondServer(const PrivateDb& first, const QString& timeZone)
    : m_db(first)
{
    m_db.port = first.port + kPortsApart;
    m_db.socket.clear();
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("WINZELK_DB_DIR"), m_folder.path());
    m_environment.insert(QStringLiteral("WINZELK_DB_PORT"), QString::number(m_db.port));
    if (!timeZone.isEmpty())
        m_environment.insert(QStringLiteral("WINZELK_DB_TIME_ZONE"), timeZone);
    m_started = start();
}

SecondServer::~SecondServer()
{
    stop();
}

bool SecondServer::stop()
{
    return tool(QStringLiteral("stop"));
}

bool SecondServer::start()
{
    return tool(QStringLiteral("start"));
}

bool SecondServer::signal(int number)
{
    QFile pidFile(m_folder.path() + QStringLiteral("/mysqld.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    return pid > 0 && ::kill(pid, number) == 0;
}

bool SecondServer::tool(const QString& verb)
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(QStringLiteral(WINZELK_TOOLS_DB), {verb});
    return process.waitForFinished(kToolWaitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace testsupport
