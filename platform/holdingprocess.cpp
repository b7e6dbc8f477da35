/*
 * Finds which process has a given socket open by walking /proc, and renders a holding process as
 * Russian text naming its account and pid. processHoldingSocket builds the link text
 * "socket:[inode]", visits every numeric /proc entry and hands it to holdsSocket, which reads that
 * process's descriptor links. Dir closes each opened directory when it goes out of scope.
 */
#include "platform/holdingprocess.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// Accepts only a non-empty run of ASCII digits ("42" yes, "" or "self" no), which keeps pid
// directories and descriptor numbers and skips everything else.
bool isNumber(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// Whether one of the process's descriptors is the socket: its link reads "socket:[inode]".
bool holdsSocket(int procFd, const char* pid, const std::string& target)
{
    const int fdDir = ::openat(procFd, (std::string(pid) + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0)
        return false; // gone, or another account's
    Dir descriptors(::fdopendir(fdDir));
    if (!descriptors) {
        ::close(fdDir);
        return false;
    }
    char link[64];
    while (const dirent* entry = ::readdir(descriptors.get())) {
        if (!isNumber(entry->d_name))
            continue;
        // The link text is not NUL-terminated, so the length must match exactly: "socket:[12]"
        // never matches the target "socket:[123]".
        const ssize_t length = ::readlinkat(::dirfd(descriptors.get()), entry->d_name, link, sizeof link);
        if (length == ssize_t(target.size()) && std::memcmp(link, target.data(), target.size()) == 0)
            return true;
    }
    return false;
}

} // namespace

QString HoldingProcess::russianText() const
{
    QString accountName = QString::number(account);
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // Without a passwd entry the account stays the numeric uid.
    if (::getpwuid_r(account, &entry, buffer, sizeof buffer, &found) == 0 && found)
        accountName = QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("пользователь ")
        + accountName
        // A pid no process has any longer (its taker ended) names no one.
        + (pid > 0 && accountKnown ? QStringLiteral(", процесс ") + QString::number(pid) : QString());
}

qint64 processHoldingSocket(std::uint64_t inode)
{
    // Inode 0 is treated as unknown and returns 0 without scanning.
    if (inode == 0)
        return 0;
    const std::string target = "socket:[" + std::to_string(inode) + "]";
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return 0;
    Dir processes(::fdopendir(procFd));
    if (!processes) {
        ::close(procFd);
        return 0;
    }
    while (const dirent* entry = ::readdir(processes.get())) {
        if (isNumber(entry->d_name) && holdsSocket(::dirfd(processes.get()), entry->d_name, target))
            return std::strtoll(entry->d_name, nullptr, 10);
    }
    return 0;
}

} // namespace platform
