/*
 * Starts a throwaway PostgreSQL cluster for a test, using the newest server tools found under
 * /usr/lib/postgresql. The constructor picks the tools, makes a temporary folder (handing it to
 * the postgres account when running as root), runs initdb and then pg_ctl start on a loopback
 * port. Each failing step stores a message in m_failure and stops there, leaving m_started false.
 * run() executes every tool, wrapped in runuser as postgres when root. The destructor resumes a
 * paused server and stops it; pause and resume find the postmaster and its children through
 * postmaster.pid and /proc.
 */
#include "testsupport/privatepostgres.h"

#include "testsupport/network.h"
#include "testsupport/processpause.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QVersionNumber>

#include <tuple>

#include <pwd.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Two minutes per tool, the same span as the -t 120 seconds that pg_ctl start waits for the
// server.
constexpr int kClusterToolWaitMs = 120000;

// The bin folder of the newest PostgreSQL installed the Debian way; empty when none.
QString newestBinFolder()
{
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    // Folder names are parsed as versions, so "16" beats "9.6" because 16 > 9. Names that do not
    // parse, or whose bin holds no executable initdb, are skipped.
    for (const QString& name : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber version = QVersionNumber::fromString(name);
        const QString bin = versions.filePath(name) + QStringLiteral("/bin");
        if (!version.isNull() && version > bestVersion && QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()) {
            best = bin;
            bestVersion = version;
        }
    }
    return best;
}

} // namespace

// Steps run in order, and each one needs the ones before it: tools, folder, ownership, data path,
// port, initdb, start.
PrivatePostgres::PrivatePostgres(int port)
    : m_folder(::geteuid() == 0 ? QStringLiteral("/tmp/winzelk-postgres-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/postgres-XXXXXX"))
    , m_port(port)
{
    m_bin = newestBinFolder();
    if (m_bin.isEmpty()) {
        m_failure = QStringLiteral("PostgreSQL's server tools are not installed (/usr/lib/postgresql/*/bin; tools/deps)");
        return;
    }
    if (!m_folder.isValid()) {
        m_failure = QStringLiteral("no temporary folder for the cluster");
        return;
    }
    // The server refuses to run as root: its folder belongs to the user it runs as.
    if (::geteuid() == 0) {
        const passwd* account = ::getpwnam(kUser);
        // chown hands the folder to the postgres account's uid and gid. A missing account or a
        // failed chown both stop with the same message.
        if (!account || ::chown(QFile::encodeName(m_folder.path()).constData(), account->pw_uid, account->pw_gid) != 0) {
            m_failure = QStringLiteral("as root, the cluster needs the system user postgres to own its folder");
            return;
        }
    }
    m_data = m_folder.filePath(QStringLiteral("data"));
    // A port of 0 is replaced before initdb, so port() reports the chosen port even when the start
    // later fails.
    if (m_port == 0)
        m_port = freePort();
    // On failure, run() has already set m_failure, so this just returns with m_started false.
    // Trust authentication lets clients log in as postgres without a password, and --no-sync skips
    // flushing the new cluster to disk.
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), m_data, QStringLiteral("-U"), QLatin1String(kUser), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
              QStringLiteral("--no-sync")}))
        return;
    const QString options
        = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(QString::number(m_port), m_folder.path());
    // -w waits until the server accepts connections, for up to 120 seconds; the server's own
    // output goes to server.log in the folder.
    m_started = run(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), m_data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                     m_folder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
                     QStringLiteral("120"), QStringLiteral("start")});
}

PrivatePostgres::~PrivatePostgres()
{
    if (!m_started)
        return;
    // A server stopped by pause() would not act on the stop request while stopped, so it is
    // resumed first.
    resume();
    // Immediate mode ends the server without waiting for clients or a checkpoint.
    std::ignore = run(QStringLiteral("pg_ctl"),
                      {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                       QStringLiteral("stop")});
}

bool PrivatePostgres::run(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    // Merged channels put stderr into the same buffer, so the failure message carries both
    // outputs.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = m_bin + u'/' + tool;
    if (::geteuid() == 0)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QLatin1String(kUser), QStringLiteral("--"), program} + arguments);
    else
        process.start(program, arguments);
    // A tool still running after the wait counts as failed; its output so far goes into the
    // message before it is killed.
    const bool finished = process.waitForFinished(kClusterToolWaitMs);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    m_failure = QStringLiteral("%1 failed: %2").arg(tool, QString::fromLocal8Bit(process.readAll()).trimmed());
    if (!finished)
        process.kill();
    return false;
}

QList<pid_t> PrivatePostgres::serverProcesses() const
{
    // The postmaster's pid is the first line of postmaster.pid; its children are
    // the backends and workers.
    QFile pidFile(m_data + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    // A missing or unparseable first line gives 0 and so an empty list, which makes pause() report
    // failure.
    const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
    if (postmaster <= 0)
        return {};
    QList<pid_t> processes{postmaster};
    // This file lists the main thread's children as space-separated pids, so only direct children
    // are found, and a child started after this read is not included.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(postmaster));
    if (children.open(QIODevice::ReadOnly))
        for (const QByteArray& child : children.readAll().split(' '))
            if (const int pid = child.trimmed().toInt(); pid > 0)
                processes.append(pid_t(pid));
    return processes;
}

bool PrivatePostgres::pause()
{
    const QList<pid_t> processes = serverProcesses();
    // An empty list counts as failure. Every process is still tried after one fails, because
    // pauseProcess is called before && all is evaluated.
    bool all = !processes.isEmpty();
    for (const pid_t pid : processes)
        all = pauseProcess(pid) && all;
    return all;
}

bool PrivatePostgres::resume()
{
    // Unlike pause(), finding no process counts as success here.
    bool all = true;
    for (const pid_t pid : serverProcesses())
        all = resumeProcess(pid) && all;
    return all;
}

} // namespace testsupport
