/*
 * Runs code in a child process under the nobody account and gives tests files and folders another
 * account can reach. OtherAccountProcess forks a child that drops its supplementary groups, then
 * its group, then its user. The child writes one byte on a pipe saying whether the switch worked,
 * then runs the work. The parent waits up to the default wait for that byte and otherwise records
 * why not. waitExit and the destructor reap the child, killing it if it still runs.
 * plantAsOtherAccount uses such a child to create a file exclusively with a given mode, and
 * SharedFolder makes a sticky folder anyone may write to, for such files.
 */
#include "testsupport/otheraccount.h"

#include "testsupport/wait.h"

#include <QFile>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {
// The child's word to the parent once it has switched, or why it could not.
constexpr char kSwitched = 'S';
constexpr char kNotSwitched = 'N';
constexpr int kCannotSwitchExit = 121;
} // namespace

OtherAccountProcess::OtherAccountProcess(const std::function<int()>& work)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        m_whyNot = "no account named nobody on this machine";
        return;
    }
    m_uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    if (m_uid == ::geteuid()) {
        m_whyNot = "the test already runs as nobody";
        return;
    }
    int told[2];
    if (::pipe2(told, O_CLOEXEC) != 0) {
        m_whyNot = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(told[0]);
        // Groups and gid must change first, while the child is still privileged, because after
        // setresuid drops root they can no longer be changed; the geteuid check confirms the
        // switch took.
        const bool switched = ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0
            && ::setresuid(m_uid, m_uid, m_uid) == 0 && ::geteuid() == m_uid;
        const char word = switched ? kSwitched : kNotSwitched;
        (void)!::write(told[1], &word, 1);
        ::close(told[1]);
        ::_exit(switched ? work() : kCannotSwitchExit);
    }
    ::close(told[1]);
    if (m_pid < 0) {
        ::close(told[0]);
        m_whyNot = std::string("fork: ") + std::strerror(errno);
        return;
    }
    char word = 0;
    pollfd ready{told[0], POLLIN, 0};
    // A child that dies before writing closes the pipe, so read returns 0 and counts as not heard.
    const bool heard = ::poll(&ready, 1, kDefaultWaitMs) == 1 && ::read(told[0], &word, 1) == 1;
    ::close(told[0]);
    if (!heard || word != kSwitched)
        m_whyNot = heard ? "this process may not switch to nobody's account (not root)"
                         : "the child never said whether it switched to nobody's account";
}

OtherAccountProcess::~OtherAccountProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::optional<int> OtherAccountProcess::waitExit(int waitMs)
{
    if (m_pid <= 0)
        return std::nullopt;
    int status = 0;
    const bool ended = waitUntil(
        [&] {
            // WNOHANG keeps each check from blocking, so waitUntil can keep polling until waitMs
            // runs out.
            const pid_t got = ::waitpid(m_pid, &status, WNOHANG);
            return got == m_pid || got < 0;
        },
        waitMs);
    if (!ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // -1 marks the child as reaped, so the destructor neither kills nor waits for it again.
        m_pid = -1;
        return std::nullopt;
    }
    m_pid = -1;
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

SharedFolder::SharedFolder()
    : m_path(m_temp.filePath(QStringLiteral("shared")))
{
    constexpr mode_t kPassThrough = 0711;
    constexpr mode_t kShared = 01777;
    const QByteArray shared = QFile::encodeName(m_path);
    // 0711 on the temporary folder lets nobody reach shared/ by its path without listing the
    // parent; the second chmod sets 01777 exactly, because mkdir's mode is reduced by the umask.
    m_made = m_temp.isValid() && ::chmod(QFile::encodeName(m_temp.path()).constData(), kPassThrough) == 0
        && ::mkdir(shared.constData(), kShared) == 0 && ::chmod(shared.constData(), kShared) == 0;
}

std::string plantAsOtherAccount(const QString& path, const QByteArray& content, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    OtherAccountProcess planter([name, content, mode] {
        // O_EXCL makes the plant fail rather than reuse an existing file; fchmod then restores any
        // mode bits the umask removed.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            return 1;
        const bool written
            = ::fchmod(fd, mode) == 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
        return ::close(fd) == 0 && written ? 0 : 2;
    });
    if (!planter.started())
        return planter.whyNot();
    const std::optional<int> exit = planter.waitExit(kDefaultWaitMs);
    // This also holds when no exit code came, that is when the child was killed or died of a
    // signal.
    if (exit != 0)
        return "nobody could not make " + name.toStdString() + " (exit " + (exit ? std::to_string(*exit) : "none") + ')';
    return {};
}

ScopedUmask::ScopedUmask(mode_t mask)
    : m_previous(::umask(mask))
{
}

ScopedUmask::~ScopedUmask()
{
    ::umask(m_previous);
}

int fileMode(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Keeps the permission, setuid, setgid and sticky bits, for example 0100644 for a regular file
    // gives 0644.
    return int(info.st_mode & 07777);
}

} // namespace testsupport
