#include "testsupport/secondserver.h"

#include "testsupport/network.h"
#include "testsupport/processpause.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace testsupport {

namespace {
constexpr int kToolWaitMs = 120000;
} // namespace

namespace {
// A new folder under the installation's var/ (tools/db sits in its tools/).
QString folderTemplate()
{
    QDir root = QFileInfo(QStringLiteral(WINZELK_TOOLS_DB)).absoluteDir();
    root.cdUp();
    root.mkpath(QStringLiteral("var"));
    return root.filePath(QStringLiteral("var/second-server-XXXXXX"));
}
} // namespace

SecondServer::SecondServer(const PrivateDb& first, const QString& timeZone, int lowerCaseNames)
    : m_folder(folderTemplate())
    , m_db(first)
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
    if (lowerCaseNames != 0)
        m_environment.insert(QStringLiteral("WINZELK_DB_LOWER_CASE_NAMES"), QString::number(lowerCaseNames));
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

bool SecondServer::kill()
{
    const pid_t server = pid();
    if (server <= 0 || ::kill(server, SIGKILL) != 0)
        return false;
    // Gone once its process has left (or is left as a zombie nobody reaps yet): the
    // pid is not reused that fast.
    const bool gone = waitUntil([server] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(server));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        return end < 0 || text.mid(end + 2, 1) == "Z";
    });
    // As a crash leaves it; a zombie would still pass for the running server.
    return gone && QFile::remove(m_folder.path() + QStringLiteral("/mysqld.pid"));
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
