#include "testsupport/hostilefiles.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testsupport {
namespace {

constexpr off_t kHugeBytes = off_t(1) << 30;
constexpr qsizetype kFingerprintBytes = 64 * 1024;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

const char* hostileFileName(HostileFile kind)
{
    switch (kind) {
    case HostileFile::LinkOutside:
        return "link to a file outside";
    case HostileFile::LinkToDevice:
        return "link to /dev/zero";
    case HostileFile::Fifo:
        return "FIFO";
    case HostileFile::Device:
        return "device";
    case HostileFile::Folder:
        return "folder";
    case HostileFile::Huge:
        return "1 GiB";
    case HostileFile::Empty:
        break;
    }
    return "empty";
}

bool makeHostileFile(const QString& path, HostileFile kind, const QString& outside)
{
    const QByteArray name = encoded(path);
    switch (kind) {
    case HostileFile::LinkOutside:
        return ::symlink(encoded(outside).constData(), name.constData()) == 0;
    case HostileFile::LinkToDevice:
        return ::symlink("/dev/zero", name.constData()) == 0;
    case HostileFile::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case HostileFile::Device: {
        struct stat zero {};
        return ::stat("/dev/zero", &zero) == 0 && ::mknod(name.constData(), S_IFCHR | 0600, zero.st_rdev) == 0;
    }
    case HostileFile::Folder:
        return QDir().mkdir(path);
    case HostileFile::Huge:
    case HostileFile::Empty:
        break;
    }
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool sized = kind == HostileFile::Empty || ::ftruncate(fd, kHugeBytes) == 0;
    return ::close(fd) == 0 && sized;
}

QByteArray entryFingerprint(const QString& path)
{
    const QByteArray name = encoded(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return "missing";
    QByteArray print = QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(qint64(st.st_size)) + ' '
        + QByteArray::number(qint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qint64(st.st_rdev));
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
        print += " -> " + target.left(n < 0 ? 0 : n);
    } else if (S_ISDIR(st.st_mode)) {
        print += " ["
            + QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(u' ').toUtf8()
            + ']';
    } else if (S_ISREG(st.st_mode) && st.st_size <= kFingerprintBytes) {
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        QByteArray bytes(kFingerprintBytes, '\0');
        const ssize_t n = fd < 0 ? -1 : ::read(fd, bytes.data(), size_t(bytes.size()));
        if (fd >= 0)
            ::close(fd);
        print += ": " + bytes.left(n < 0 ? 0 : n).toHex();
    }
    return print;
}

} // namespace testsupport
