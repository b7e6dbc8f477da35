/*
 * Sends a stop or continue signal to a process, then checks each of its threads in /proc until all
 * have the expected state, where 'T' marks a stopped thread. Both public functions return false
 * when the pid is not positive, the signal cannot be sent, or waitUntil gives up on the threads
 * settling.
 */
#include "testsupport/processpause.h"

#include "testsupport/wait.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace testsupport {
namespace {

// The state letter of /proc/<pid>/task/<tid>/stat, after the command's closing parenthesis.
char threadState(const QString& statPath)
{
    QFile file(statPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // The command name may itself hold ')' or spaces, so the last ')' is used, and the state
    // follows one space later: "123 (a) b) S 1" gives 'S'. A missing or too-short file gives 0.
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() ? stat.at(end + 2) : 0;
}

bool everyThread(pid_t pid, bool stopped)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return false;
    for (const QString& thread : threads) {
        const char state = threadState(tasks + u'/' + thread + QStringLiteral("/stat"));
        // A thread whose stat cannot be read fails the check. When stopped is true every thread
        // must be at 'T'; when false, no thread may be at 'T'.
        if (state == 0 || (state == 'T') != stopped)
            return false;
    }
    return true;
}

bool signalAndSettle(pid_t pid, int number, bool stopped)
{
    // The pid must be positive because kill with 0 or a negative pid would signal a whole process
    // group.
    return pid > 0 && ::kill(pid, number) == 0 && waitUntil([&] { return everyThread(pid, stopped); });
}

} // namespace

bool pauseProcess(pid_t pid)
{
    return signalAndSettle(pid, SIGSTOP, true);
}

bool resumeProcess(pid_t pid)
{
    return signalAndSettle(pid, SIGCONT, false);
}

} // namespace testsupport
