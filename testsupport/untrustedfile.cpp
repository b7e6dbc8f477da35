/*
 * Makes, under a given path, one hostile thing a program might find where it expects its regular
 * file, and later tells whether that thing is still exactly as made. The constructor makes it,
 * records its lstat and, for the two link kinds, the stat of what the link leads to; any failure
 * goes into m_setupError. changes() compares the name against those records and returns the first
 * difference found, and the destructor removes whatever the name holds. Whether device nodes can
 * be made is asked once per process and shared by untrustedCases and deviceTarget.
 */
#include "testsupport/untrustedfile.h"

#include "testsupport/files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testsupport {
namespace {

const QString kInsideFolder = QStringLiteral("inside.txt");

QString systemText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Access time is not compared, so a program that only reads the thing does not count as changing
// it; a rewrite shows in size or mtime, a replacement in the inode.
bool sameThing(const struct stat& a, const struct stat& b)
{
    return a.st_mode == b.st_mode && a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size
        && a.st_rdev == b.st_rdev && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool canMakeDevices()
{
    // Asked once: a device node is made beside a test's folder and taken away again.
    static const bool can = [] {
        // The probe's folder and node are removed when this QTemporaryDir goes out of scope at the
        // end of the lambda.
        QTemporaryDir dir;
        const QByteArray node = QFile::encodeName(dir.filePath(QStringLiteral("null")));
        const bool made = ::mknod(node.constData(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
        if (!made)
            std::fprintf(stderr, "note: no device node can be made here (%s): the device case is left out\n",
                         std::strerror(errno));
        return made;
    }();
    return can;
}

} // namespace

QByteArray UntrustedFile::deviceTarget()
{
    // A zero device of the test's own where one can be made: a program that writes
    // through the link then spoils that node, never the machine's /dev/zero (which
    // only root could replace, and root can make the node).
    if (m_deviceTarget.isEmpty()) {
        const QByteArray own = QFile::encodeName(m_outside.filePath(QStringLiteral("zero")));
        // Cached because the constructor asks twice, once for the link and once for the target it
        // records: a second mknod on the same name would fail and fall back to /dev/zero, so the
        // link and the recorded target would differ.
        m_deviceTarget
            = canMakeDevices() && ::mknod(own.constData(), S_IFCHR | 0600, ::makedev(1, 5)) == 0 ? own : QByteArray("/dev/zero");
    }
    return m_deviceTarget;
}

std::vector<UntrustedCase> untrustedCases()
{
    std::vector<UntrustedCase> cases{
        {UntrustedKind::LinkToFileOutside, "link to a file outside", QStringLiteral("it is a symbolic link, not a file")},
        {UntrustedKind::LinkToDevice, "link to /dev/zero", QStringLiteral("it is a symbolic link, not a file")},
        {UntrustedKind::Fifo, "FIFO", QStringLiteral("it is a pipe, not a file")},
        {UntrustedKind::Device, "device", QStringLiteral("it is a device, not a file")},
        {UntrustedKind::Folder, "folder", QStringLiteral("it is a folder, not a file")},
        {UntrustedKind::Huge, "1 GiB", QString()}, // each file has its own cap
        {UntrustedKind::Empty, "empty", QString()},
    };
    // Only the Device row is dropped; LinkToDevice stays, since deviceTarget falls back to
    // /dev/zero.
    if (!canMakeDevices())
        std::erase_if(cases, [](const UntrustedCase& c) { return c.kind == UntrustedKind::Device; });
    return cases;
}

QString largerThanText(qint64 maxBytes)
{
    return QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
}

UntrustedFile::UntrustedFile(QString path, UntrustedKind kind)
    : m_path(std::move(path))
    , m_kind(kind)
{
    const QByteArray name = QFile::encodeName(m_path);
    const QString outside = m_outside.filePath(QStringLiteral("shadow"));
    bool made = false;
    switch (kind) {
    case UntrustedKind::LinkToFileOutside:
        // The outside file is written first, so the link leads to known bytes that changes() reads
        // back.
        made = writeFile(outside, kOutsideSecret) && ::symlink(QFile::encodeName(outside).constData(), name.constData()) == 0;
        break;
    case UntrustedKind::LinkToDevice:
        made = ::symlink(deviceTarget().constData(), name.constData()) == 0;
        break;
    case UntrustedKind::Fifo:
        made = ::mkfifo(name.constData(), 0600) == 0;
        break;
    case UntrustedKind::Device:
        made = ::mknod(name.constData(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
        break;
    case UntrustedKind::Folder:
        // The folder holds one known file, so changes() can tell when entries were added or
        // removed.
        made = QDir().mkdir(m_path) && writeFile(QDir(m_path).filePath(kInsideFolder), "kept");
        break;
    case UntrustedKind::Huge: {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // O_EXCL makes this fail when the name already exists; four bytes are written and
        // ftruncate then extends the file to kHugeSize without writing the rest, so it is sparse.
        made = fd >= 0 && ::write(fd, "huge", 4) == 4 && ::ftruncate(fd, kHugeSize) == 0;
        if (fd >= 0)
            ::close(fd);
        break;
    }
    case UntrustedKind::Empty:
        made = writeFile(m_path, {});
        break;
    }
    // lstat rather than stat, so a link itself is recorded, not what it leads to.
    if (!made || ::lstat(name.constData(), &m_before) != 0) {
        m_setupError = QStringLiteral("cannot make \"%1\": %2").arg(m_path, systemText());
        return;
    }
    // Only the two link kinds have a target to record; for the others it stays empty and no stat
    // is taken.
    const QByteArray target = kind == UntrustedKind::LinkToFileOutside ? QFile::encodeName(outside)
        : kind == UntrustedKind::LinkToDevice                          ? deviceTarget()
                                                                       : QByteArray();
    if (!target.isEmpty() && ::stat(target.constData(), &m_targetBefore) != 0)
        m_setupError = QStringLiteral("cannot look at \"%1\": %2").arg(QString::fromLocal8Bit(target), systemText());
}

UntrustedFile::~UntrustedFile()
{
    struct stat now {};
    const QByteArray name = QFile::encodeName(m_path);
    // lstat again, so a link is unlinked and never followed; when the name is already gone,
    // nothing is done.
    if (::lstat(name.constData(), &now) != 0)
        return;
    if (S_ISDIR(now.st_mode))
        QDir(m_path).removeRecursively();
    else
        ::unlink(name.constData());
}

QString UntrustedFile::changes() const
{
    struct stat now {};
    const QByteArray name = QFile::encodeName(m_path);
    if (::lstat(name.constData(), &now) != 0)
        return QStringLiteral("\"%1\" is gone: %2").arg(m_path, systemText());
    if (!sameThing(now, m_before))
        return QStringLiteral("\"%1\" was written or replaced").arg(m_path);
    if (m_kind == UntrustedKind::LinkToFileOutside || m_kind == UntrustedKind::LinkToDevice) {
        struct stat target {};
        // stat follows the link, so this checks the target: a write through the link changes its
        // size or times.
        if (::stat(name.constData(), &target) != 0 || !sameThing(target, m_targetBefore))
            return QStringLiteral("what \"%1\" links to was written or replaced").arg(m_path);
        if (m_kind == UntrustedKind::LinkToFileOutside && readFile(m_path) != kOutsideSecret)
            return QStringLiteral("the file outside that \"%1\" links to changed").arg(m_path);
    }
    // The list must be exactly {inside.txt}; hidden entries are listed too, so an added dot file
    // counts as well.
    if (m_kind == UntrustedKind::Folder
        && QDir(m_path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) != QStringList{kInsideFolder})
        return QStringLiteral("the folder \"%1\" holds other entries now").arg(m_path);
    return {};
}

} // namespace testsupport
