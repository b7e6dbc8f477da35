/*
 * Builds the awkward entries a program may meet where it expects its own file, names each kind and
 * gives the refusal text for each. It fingerprints an entry as lstat sees it, so a test can tell
 * whether a run touched the entry or what a link of it leads to. HostileEntry ties these together:
 * it writes the outside file, makes the entry, fingerprints both sides at construction, compares
 * them in changes(), and removes the entry without following links.
 */
#include "testsupport/hostilefiles.h"

#include "testsupport/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testsupport {
namespace {

// Passing 2^30 to ftruncate gives a 1 GiB sparse file without writing its blocks.
constexpr off_t kHugeBytes = off_t(1) << 30;
// Regular files up to 64 KiB have their bytes in the fingerprint; larger ones are described by
// their lstat fields alone.
constexpr qsizetype kFingerprintBytes = 64 * 1024;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A zero device of the test's own beside outside, made once; /dev/zero where none
// can be made.
QByteArray zeroDevice(const QString& outside)
{
    struct stat zero {};
    if (outside.isEmpty() || ::stat("/dev/zero", &zero) != 0)
        return "/dev/zero";
    const QByteArray own = encoded(QFileInfo(outside).absoluteDir().filePath(QStringLiteral("zero")));
    struct stat made {};
    // An existing character device from an earlier call is reused. Any other entry under that name
    // falls back to /dev/zero without mknod. No entry means mknod is tried, which needs root.
    if (::lstat(own.constData(), &made) == 0 ? S_ISCHR(made.st_mode)
                                             : ::mknod(own.constData(), S_IFCHR | 0600, zero.st_rdev) == 0)
        return own;
    return "/dev/zero";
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
        return ::symlink(zeroDevice(outside).constData(), name.constData()) == 0;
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
    // Huge and Empty are both made here; O_EXCL refuses a name that already exists, so nothing
    // present is truncated.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The result of close still decides, so a failed close reports false even when the sizing
    // worked.
    const bool sized = kind == HostileFile::Empty || ::ftruncate(fd, kHugeBytes) == 0;
    return ::close(fd) == 0 && sized;
}

QByteArray entryFingerprint(const QString& path)
{
    const QByteArray name = encoded(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return "missing";
    // The mode in octal, then size, inode, modification time to the nanosecond and device number.
    // A replaced or rewritten entry changes the print even when its bytes are the same.
    QByteArray print = QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(qint64(st.st_size)) + ' '
        + QByteArray::number(qint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qint64(st.st_rdev));
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
        // readlink neither terminates the target nor succeeds always; left(n) keeps only the bytes
        // it returned, none on -1.
        print += " -> " + target.left(n < 0 ? 0 : n);
    } else if (S_ISDIR(st.st_mode)) {
        // Hidden names are listed too, so any entry added to or removed from a folder shows.
        print += " ["
            + QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(u' ').toUtf8()
            + ']';
    } else if (S_ISREG(st.st_mode) && st.st_size <= kFingerprintBytes) {
        // O_NOFOLLOW and O_NONBLOCK keep this open from following a link or waiting on a FIFO,
        // should the name change after lstat.
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        QByteArray bytes(kFingerprintBytes, '\0');
        const ssize_t n = fd < 0 ? -1 : ::read(fd, bytes.data(), size_t(bytes.size()));
        if (fd >= 0)
            ::close(fd);
        print += ": " + bytes.left(n < 0 ? 0 : n).toHex();
    }
    return print;
}

QString hostileFileRefusal(HostileFile kind)
{
    switch (kind) {
    case HostileFile::LinkOutside:
    case HostileFile::LinkToDevice:
        return QStringLiteral("it is a symbolic link, not a file");
    case HostileFile::Fifo:
        return QStringLiteral("it is a pipe, not a file");
    case HostileFile::Device:
        return QStringLiteral("it is a device, not a file");
    case HostileFile::Folder:
        return QStringLiteral("it is a folder, not a file");
    case HostileFile::Huge:
    case HostileFile::Empty:
        break;
    }
    return {};
}

QString hostileSizeRefusal(qint64 maxBytes)
{
    return QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
}

HostileEntry::HostileEntry(QString path, HostileFile kind)
    : m_path(std::move(path))
{
    const QString outside = m_outside.filePath(QStringLiteral("shadow"));
    // The entry is made only after the outside file is written; the fingerprints are taken even
    // when making failed.
    m_made = writeFile(outside, kOutsideSecret) && makeHostileFile(m_path, kind, outside);
    m_before = entryFingerprint(m_path);
    m_outsideBefore = outsideFingerprint();
}

HostileEntry::~HostileEntry()
{
    const QByteArray name = encoded(m_path);
    struct stat now {};
    // A vanished name leaves nothing to do. A folder goes with its contents; anything else, a link
    // included, is unlinked, so nothing a link leads to is touched.
    if (::lstat(name.constData(), &now) != 0)
        return;
    if (S_ISDIR(now.st_mode))
        QDir(m_path).removeRecursively();
    else
        ::unlink(name.constData());
}

QByteArray HostileEntry::outsideFingerprint() const
{
    // This covers the outside file, the zero device beside it ("missing" when none was made) and
    // the system /dev/zero, since a device link may lead to either.
    return entryFingerprint(m_outside.filePath(QStringLiteral("shadow"))) + '\n'
        + entryFingerprint(m_outside.filePath(QStringLiteral("zero"))) + '\n' + entryFingerprint(QStringLiteral("/dev/zero"));
}

QString HostileEntry::changes() const
{
    // The entry is checked first, so a replaced entry is reported as such even when its target
    // changed too.
    if (entryFingerprint(m_path) != m_before)
        return QStringLiteral("\"%1\" was written or replaced").arg(m_path);
    if (outsideFingerprint() != m_outsideBefore)
        return QStringLiteral("what a link of \"%1\" leads to was written or replaced").arg(m_path);
    return {};
}

} // namespace testsupport
