#include "platform/inplacefile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

RegularFile refused(Refusal refusal)
{
    RegularFile result;
    result.refusal = refusal;
    return result;
}

// Why the open failed, told by what the name holds where that says more than the
// system's word (ENXIO for a FIFO without a reader, ELOOP for a link).
RegularFile openFailed(const QByteArray& name, int error)
{
    struct stat named {};
    if (::lstat(name.constData(), &named) == 0)
        if (const Refusal kind = refusalOfKind(named.st_mode))
            return refused(kind);
    return refused({FileRefusal::SystemError, error});
}

} // namespace

RegularFile openRegularFileToWrite(const QString& path, mode_t mode)
{
    constexpr int kNoFollow = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const QByteArray name = QFile::encodeName(path);
    struct stat named {};
    int fd = -1;
    if (::lstat(name.constData(), &named) != 0) {
        if (errno != ENOENT)
            return refused({FileRefusal::SystemError, errno});
        // Made here and now, or refused: nothing put under the name meanwhile is taken.
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | kNoFollow, mode);
    } else if (const Refusal kind = refusalOfKind(named.st_mode)) {
        return refused(kind);
    } else {
        fd = ::open(name.constData(), O_WRONLY | kNoFollow);
    }
    if (fd < 0)
        return openFailed(name, errno);
    RegularFile result;
    result.fd = OwnedFd(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return refused({FileRefusal::SystemError, errno});
    if (const Refusal kind = refusalOfKind(opened.st_mode))
        return refused(kind);
    // From here on it blocks as any file does; emptied only now that it is known.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0)
        return refused({FileRefusal::SystemError, errno});
    return result;
}

} // namespace platform
