/*
 * Makes a folder where writes fail with ENOSPC. The constructor first tries a tmpfs mount, which
 * it then fills. If it cannot mount, it links each named file to /dev/full. makeRoom undoes
 * whichever was done, and the destructor detaches the mount.
 */
#include "testsupport/fulldisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

namespace {
const QString kFiller = QStringLiteral(".filler");
const char kFullDevice[] = "/dev/full";
} // namespace

FullDisk::FullDisk(const QStringList& files)
{
    const QByteArray folder = QFile::encodeName(m_folder.path());
    // The mount is only tried as effective root; the 4k size keeps the fill loop below to a few
    // 512-byte writes.
    m_mounted = ::geteuid() == 0 && ::mount("tmpfs", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4k") == 0;
    if (m_mounted) {
        const QByteArray filler = QFile::encodeName(m_folder.filePath(kFiller));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const QByteArray block(512, 'x');
            while (::write(fd, block.constData(), size_t(block.size())) > 0) {}
            // The loop stops at the first failed write, and only ENOSPC counts as full; if the
            // open fails, the object stays invalid.
            m_full = errno == ENOSPC;
            ::close(fd);
        }
        return;
    }
    m_full = true;
    for (const QString& name : files) {
        const QString link = m_folder.filePath(name);
        // Because of the && short-circuit, once one link fails the later names are not even tried,
        // yet every name still goes into m_links for makeRoom.
        m_full = m_full && QFile::link(QString::fromLatin1(kFullDevice), link);
        m_links << link;
    }
}

FullDisk::~FullDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

void FullDisk::makeRoom()
{
    if (m_mounted)
        QFile::remove(m_folder.filePath(kFiller));
    for (const QString& link : m_links)
        QFile::remove(link);
}

} // namespace testsupport
