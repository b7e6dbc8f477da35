#include "platform/singleinstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr mode_t kPrivateFolder = 0700;

// Whether path is a folder of this user's that no one else may write into or
// enter, seen without following a link; its refusal otherwise.
Refusal privateFolderRefusal(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {FileRefusal::SystemError, errno};
    if (!S_ISDIR(st.st_mode))
        return S_ISLNK(st.st_mode) ? Refusal{FileRefusal::Link} : Refusal{FileRefusal::OtherKind};
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return {FileRefusal::SystemError, EPERM};
    return {};
}

// The user's own lock folder, or its refusal.
QString userLockFolder(Refusal& refusal)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && !privateFolderRefusal(runtime))
        return runtime;
    const QString cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/winzelk-locks");
    QDir().mkpath(cache);
    ::mkdir(QFile::encodeName(folder).constData(), kPrivateFolder);
    refusal = privateFolderRefusal(folder);
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (c == u'/' || c == u'\\')
            c = u'_';
    }
    // One per computer even where the home folder is shared between computers.
    char hostName[HOST_NAME_MAX + 1] = {};
    QString host = ::gethostname(hostName, HOST_NAME_MAX) == 0 ? QString::fromLocal8Bit(hostName) : QString();
    host.replace(u'/', u'_');
    const QString folder = userLockFolder(m_refusal);
    m_path = folder + u'/' + safe + u'.' + host + QStringLiteral(".lock");
    if (!m_refusal)
        take(folder, safe + u'.' + host + QStringLiteral(".lock"));
}

SingleInstance::SingleInstance(const QString& folder, const QString& fileName)
{
    m_path = folder + u'/' + fileName;
    take(folder, fileName);
}

void SingleInstance::take(const QString& folder, const QString& fileName)
{
    const OwnedFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        m_refusal = {FileRefusal::SystemError, errno};
        return;
    }
    const QByteArray name = QFile::encodeName(fileName);
    // Never through a link, never waiting on a FIFO, a device not even opened; only
    // a regular file of this user's is locked.
    struct stat st {};
    if (::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && (m_refusal = refusalOfKind(st.st_mode)))
        return;
    OwnedFd fd(::openat(dir.get(), name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        kOwnerOnlyFile));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        m_refusal = {errno == ELOOP        ? FileRefusal::Link
                         : errno == EISDIR ? FileRefusal::Folder
                                           : FileRefusal::SystemError,
                     errno};
        return;
    }
    if ((m_refusal = refusalOfKind(st.st_mode)))
        return;
    if (st.st_uid != ::getuid()) {
        m_refusal = {FileRefusal::SystemError, EPERM};
        return;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        m_heldByAnother = errno == EWOULDBLOCK;
        m_refusal = {FileRefusal::SystemError, errno};
        return;
    }
    m_fd = std::move(fd);
}

} // namespace platform
