/*
 * Runs a built program for a test in its own folder and watches it. placeBuiltFile and
 * placeProjectLibraries put the project's shared libraries beside the program. ProgramRun builds
 * an environment at construction, applies it on start(), and offers ways to signal, kill and wait
 * for the process and to read its UI log. terminate() first polls /proc until the program has a
 * SIGTERM handler, and the destructor kills a process that is still alive.
 */
#include "testsupport/programrun.h"

#include "testsupport/files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

#include <unistd.h>

namespace testsupport {

bool placeBuiltFile(const QString& from, const QString& to)
{
    // link fails across file systems or when the target exists, and the copy is then tried;
    // QFile::copy also refuses an existing target.
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 || QFile::copy(from, to);
}

bool placeProjectLibraries(const QString& builtProgram, const QString& folder)
{
    const QDir built = QFileInfo(builtProgram).absoluteDir();
    // Only regular files whose names end in exactly ".so" are placed; a versioned name such as
    // libx.so.1 does not match the filter.
    for (const QString& name : built.entryList({QStringLiteral("lib*.so")}, QDir::Files)) {
        const QString to = QDir(folder).filePath(name);
        // One placed by an earlier program of the same folder stays.
        if (!QFileInfo::exists(to) && !placeBuiltFile(built.filePath(name), to))
            return false;
    }
    return true;
}

// An empty uiLog puts the log at ui.log inside the folder. setEnvironment can still override any
// value inserted here, because the insertions replace earlier values.
ProgramRun::ProgramRun(const QString& folder, const QString& uiLog)
    : m_folder(folder)
    , m_uiLog(uiLog.isEmpty() ? QDir(folder).filePath(QStringLiteral("ui.log")) : uiLog)
    , m_environment(QProcessEnvironment::systemEnvironment())
{
    m_environment.insert(QStringLiteral("UI_LOG"), m_uiLog);
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The programs take a runtime folder only when no one else may enter it.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The folder was just restricted to its owner (mode 0700) so that it can serve as the runtime
    // folder.
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder);
    // Nor do settings of the real home folder change under a test.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder);
    // Alarms play into ALSA's null device, never the machine's speakers.
    m_environment.insert(QStringLiteral("WINZELK_SOUND_DEVICE"), QStringLiteral("null"));
}

ProgramRun::~ProgramRun()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kEndWaitMs);
    }
}

void ProgramRun::setEnvironment(const QString& name, const QString& value)
{
    m_environment.insert(name, value);
}

bool ProgramRun::start(const QString& program, const QStringList& arguments)
{
    // The environment is copied into the process at each start, so setEnvironment must come before
    // start() to take effect.
    m_process.setProcessEnvironment(m_environment);
    m_process.setWorkingDirectory(m_folder);
    m_process.start(program, arguments);
    return m_process.waitForStarted(kStartWaitMs);
}

void ProgramRun::terminate()
{
    (void)waitCatchesTerminate();
    sendSignal(SIGTERM);
}

void ProgramRun::sendSignal(int signal)
{
    // Nothing is sent unless the process is running; otherwise processId() may be 0, and kill with
    // 0 would signal this test's whole process group.
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), signal);
}

bool ProgramRun::waitCatchesTerminate(int timeoutMs)
{
    const QString status = QStringLiteral("/proc/%1/status").arg(m_process.processId());
    // SigCgt is a hexadecimal mask with bit n-1 set for each caught signal n. SIGTERM is 15, so
    // its bit is 1 << 14, which is 0x4000.
    constexpr quint64 kTerminateBit = quint64(1) << (SIGTERM - 1);
    QDeadlineTimer deadline(timeoutMs);
    while (m_process.state() == QProcess::Running) {
        QFile file(status);
        // mid(7) skips the seven characters of "SigCgt:" before the mask is parsed.
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) & kTerminateBit))
                    return true;
        if (deadline.hasExpired())
            return false;
        // Polls every 5 ms until the deadline. If the process ends meanwhile, the loop exits and
        // the result is false.
        QThread::msleep(5);
    }
    return false;
}

void ProgramRun::kill()
{
    if (m_process.state() == QProcess::Running) {
        m_process.kill();
        m_process.waitForFinished(kEndWaitMs);
    }
}

bool ProgramRun::waitEnded(int timeoutMs)
{
    // A process that has already ended, or was never started, counts as ended at once.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

QStringList ProgramRun::boxes() const
{
    return readLines(m_uiLog);
}

} // namespace testsupport
