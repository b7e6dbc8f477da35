#include "platform/regularfile.h"

#include "platform/files.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kNoFollowFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Why the open failed, told by what the name holds where that says more than the
// system's word ("Too many levels of symbolic links" for a link, say).
QString openFailure(const QByteArray& name, int error)
{
    struct stat named {};
    if (::lstat(name.constData(), &named) == 0 && !S_ISREG(named.st_mode))
        return notAFileReason(named.st_mode);
    return systemErrorText(error);
}

// The open descriptor is the file the name held when it was looked at, and regular;
// it blocks again from here on, so reads and writes wait as they do for any file.
// Its size, or -1 with the reason.
qint64 checkOpened(int fd, const struct stat& named, QString& error)
{
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        error = systemErrorText(errno);
        return -1;
    }
    if (!S_ISREG(opened.st_mode) || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
        error = S_ISREG(opened.st_mode) ? QStringLiteral("it was replaced while it was opened") : notAFileReason(opened.st_mode);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = systemErrorText(errno);
        return -1;
    }
    return opened.st_size;
}

RegularFileOpen refused(QString error)
{
    return {OwnedFd(-1), 0, std::move(error), false};
}

} // namespace

QString notAFileReason(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("it is a symbolic link, not a file");
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    return QStringLiteral("it is not a regular file");
}

RegularFileOpen openRegularFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may already act on it (a
    // serial line raises its control lines, a tape rewinds).
    struct stat named {};
    if (::lstat(name.constData(), &named) != 0)
        return errno == ENOENT ? RegularFileOpen{OwnedFd(-1), 0, {}, true} : refused(systemErrorText(errno));
    if (!S_ISREG(named.st_mode))
        return refused(notAFileReason(named.st_mode));
    OwnedFd fd(::open(name.constData(), O_RDONLY | kNoFollowFlags));
    if (fd.get() < 0)
        return errno == ENOENT ? RegularFileOpen{OwnedFd(-1), 0, {}, true} : refused(openFailure(name, errno));
    QString error;
    const qint64 size = checkOpened(fd.get(), named, error);
    if (size < 0)
        return refused(error);
    return {std::move(fd), size, {}, false};
}

RegularFileOpen openRegularFileToWrite(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named {};
    int fd = -1;
    if (::lstat(name.constData(), &named) != 0) {
        if (errno != ENOENT)
            return refused(systemErrorText(errno));
        // Made here and now, or refused: nothing another put under the name meanwhile is taken.
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | kNoFollowFlags, mode);
        if (fd >= 0 && ::fstat(fd, &named) != 0)
            named = {};
    } else if (!S_ISREG(named.st_mode)) {
        return refused(notAFileReason(named.st_mode));
    } else {
        fd = ::open(name.constData(), O_WRONLY | kNoFollowFlags);
    }
    if (fd < 0)
        return refused(openFailure(name, errno));
    OwnedFd owned(fd);
    QString error;
    if (checkOpened(fd, named, error) < 0)
        return refused(error);
    if (::ftruncate(fd, 0) != 0)
        return refused(systemErrorText(errno));
    return {std::move(owned), 0, {}, false};
}

} // namespace platform
