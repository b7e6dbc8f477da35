/*
 * Starts programs with posix_spawn, waits for them, lists the current user's processes from /proc,
 * and stops a process with SIGTERM and then SIGKILL. Every wait goes through awaitEnd. It tells a
 * child of ours, collected with waitpid to get its status, from any other process, probed with
 * kill(pid, 0). It sleeps on a pidfd where the kernel gives one, and otherwise polls every
 * kPollInterval. SpawnActions and SpawnAttributes own the posix_spawn objects and destroy them
 * only when their init succeeded.
 */
#include "platform/process.h"

#include "platform/files.h"
#include "platform/ownedfd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn, so the child gets this program's environment.
extern char** environ;

namespace platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Without pidfd support the end of a process is polled this often.
constexpr milliseconds kPollInterval{10};
// A process that got SIGKILL is gone at once; this only bounds a stuck kernel.
constexpr milliseconds kKillWait{5000};

// Copying is deleted so the file actions are destroyed exactly once.
class SpawnActions {
public:
    SpawnActions() { m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnActions()
    {
        if (m_ok)
            ::posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool ok() const { return m_ok; }
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
    bool m_ok = false;
};

class SpawnAttributes {
public:
    SpawnAttributes() { m_ok = ::posix_spawnattr_init(&m_attributes) == 0; }
    ~SpawnAttributes()
    {
        if (m_ok)
            ::posix_spawnattr_destroy(&m_attributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool ok() const { return m_ok; }
    posix_spawnattr_t* get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
    bool m_ok = false;
};

// The child starts with default signal handling and an empty signal mask, whatever
// this program ignores or blocks.
bool resetSignals(posix_spawnattr_t* attributes)
{
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    return ::posix_spawnattr_setsigdefault(attributes, &all) == 0 && ::posix_spawnattr_setsigmask(attributes, &none) == 0
        && ::posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
}

// The low eight bits are read as signed: a status of 200 gives -56, and 5 gives 5.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return static_cast<std::int8_t>(WEXITSTATUS(status));
    return -1;
}

// ended false with no status means the process was still running when the check or the wait
// stopped.
struct EndState {
    bool ended = false;
    std::optional<int> status; // set when the process was our child and got collected
};

// Checks without waiting. A child of ours is collected when it has ended.
std::optional<EndState> endedNow(pid_t pid, bool child)
{
    // waitpid returns pid when it collected the child and 0 while the child runs. A failure, such
    // as the child already collected elsewhere, gives nothing.
    if (child) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return EndState{true, status};
        if (r == 0)
            return EndState{false, {}};
        return std::nullopt;
    }
    // Only ESRCH counts as gone; EPERM means the process exists but belongs to another user.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return EndState{true, {}};
    return EndState{false, {}};
}

// WNOWAIT leaves the child uncollected. waitid succeeds for any child of ours, running or ended,
// and fails for a process that is not our child.
bool isChild(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Waits up to the time-out for the process to end.
EndState awaitEnd(pid_t pid, milliseconds timeout)
{
    const bool child = isChild(pid);
    const auto deadline = steady_clock::now() + timeout;
    // ESRCH means no such process already. Any other failure, such as a kernel without pidfd_open,
    // falls back to timed sleeps.
    const OwnedFd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (pidFd.get() < 0 && errno == ESRCH)
        return EndState{true, {}};
    for (;;) {
        const auto state = endedNow(pid, child);
        if (!state)
            return EndState{true, {}}; // collected elsewhere: it is gone
        if (state->ended)
            return *state;
        // Recomputed every round, so no poll or sleep runs past the deadline. With 25 ms and no
        // pidfd, it sleeps 10, 10 and about 5 ms, then reports not ended.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds::zero())
            return EndState{};
        if (pidFd.get() >= 0) {
            // A pidfd becomes readable when the process ends, so poll wakes at once instead of
            // after a fixed interval.
            pollfd p{pidFd.get(), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, kPollInterval));
        }
    }
}

bool isBareName(const QString& name)
{
    // A NUL is refused because the encoded path reaches posix_spawn as a C string, and a NUL would
    // cut it short.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QStringLiteral(".."))
        && !name.contains(QChar(0));
}

QString executableNameOf(const QByteArray& procEntry)
{
    const QByteArray base = "/proc/" + procEntry;
    // The kernel appends " (deleted)" to the link target when the executable file was removed, so
    // that suffix is cut from the name.
    const QString target = QFile::symLinkTarget(QFile::decodeName(base + "/exe"));
    if (!target.isEmpty()) {
        QString name = QFileInfo(target).fileName();
        const QString deleted = QStringLiteral(" (deleted)");
        if (name.endsWith(deleted))
            name.chop(deleted.size());
        return name;
    }
    // The kernel keeps a process's name to sixteen bytes.
    constexpr qint64 kMaxCommBytes = 4096;
    const SmallFileRead comm = readSmallFile(QFile::decodeName(base + "/comm"), kMaxCommBytes);
    return QFile::decodeName(comm.content.bytes().trimmed());
}

} // namespace

std::optional<pid_t> startProgram(const QString& bareName, const QStringList& arguments)
{
    if (!isBareName(bareName))
        return std::nullopt;
    return startProgramAt(executableFolder() + QStringLiteral("/") + bareName, arguments);
}

std::optional<pid_t> startProgramAt(const QString& path, const QStringList& arguments)
{
    if (path.isEmpty())
        return std::nullopt;
    // argv is filled only after storage is complete, so its pointers into the byte arrays stay
    // valid through posix_spawn. argv[0] is the path itself, and the list ends with the null
    // pointer that exec requires.
    std::vector<QByteArray> storage;
    storage.reserve(size_t(arguments.size()) + 1);
    storage.push_back(QFile::encodeName(path));
    for (const QString& argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    SpawnActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok())
        return std::nullopt;
    // Sockets, lock files and database connections of this program must not live on
    // in the child; only the standard streams are passed on.
    if (::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) != 0 || !resetSignals(attributes.get()))
        return std::nullopt;
    pid_t pid = 0;
    // posix_spawn takes the path as given and searches no PATH; a non-zero result means no child
    // was started.
    if (::posix_spawn(&pid, storage.front().constData(), actions.get(), attributes.get(), argv.data(), environ) != 0)
        return std::nullopt;
    return pid;
}

std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    // Only a child of ours is waited for; a pid of 0 or below would name process groups to
    // waitpid.
    if (pid <= 0 || !isChild(pid))
        return std::nullopt;
    const EndState state = awaitEnd(pid, timeout);
    if (!state.ended)
        return std::nullopt;
    // Ended without a status means another waiter collected it, which reads as -1.
    return state.status ? exitCodeOf(*state.status) : -1;
}

std::vector<ProcessInfo> listProcesses()
{
    std::vector<ProcessInfo> result;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return result;
    const uid_t me = ::getuid();
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        // The end check skips entries that are not wholly a number, such as "self" or "1a".
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        struct stat st {};
        // The /proc entry's owner is compared with the real user id. A process that vanishes
        // between readdir and fstatat fails the stat and is skipped.
        if (::fstatat(::dirfd(proc), entry->d_name, &st, 0) != 0 || st.st_uid != me)
            continue;
        const QString name = executableNameOf(entry->d_name);
        if (!name.isEmpty())
            result.push_back(ProcessInfo{pid_t(pid), name});
    }
    ::closedir(proc);
    return result;
}

bool closeProcess(pid_t pid, std::chrono::milliseconds timeout)
{
    if (pid <= 0)
        return false;
    // If SIGTERM cannot be sent, ESRCH means the process is already gone (true); EPERM and other
    // errors give false.
    if (::kill(pid, SIGTERM) != 0)
        return errno == ESRCH;
    if (awaitEnd(pid, timeout).ended)
        return true;
    // ESRCH is tolerated here because the process may have ended just after the first wait.
    if (::kill(pid, SIGKILL) != 0 && errno != ESRCH)
        return false;
    return awaitEnd(pid, kKillWait).ended;
}

} // namespace platform
