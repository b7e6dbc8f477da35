#include "testsupport/secondserver.h"

#include "testsupport/network.h"
#include "testsupport/processpause.h"

#include <QFile>
#include <QProcess>

namespace testsupport {

namespace {
constexpr int kToolWaitMs = 120000;
} // namespace

SecondServer::SecondServer(const PrivateDb& first, const QString& timeZone)
    : m_db(first)
{
    // A port of its own, never an offset from the first: another installation's
    // server on this machine may sit at any such offset.
    m_db.port = freePort();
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

pid_t SecondServer::pid() const
{
    QFile pidFile(m_folder.path() + QStringLiteral("/mysqld.pid"));
    return pidFile.open(QIODevice::ReadOnly) ? pid_t(pidFile.readAll().trimmed().toInt()) : 0;
}

bool SecondServer::pause()
{
    return pauseProcess(pid());
}

bool SecondServer::resume()
{
    return resumeProcess(pid());
}

bool SecondServer::tool(const QString& verb)
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(QStringLiteral(WINZELK_TOOLS_DB), {verb});
    return process.waitForFinished(kToolWaitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace testsupport
