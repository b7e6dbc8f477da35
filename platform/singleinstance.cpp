#include "platform/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr mode_t kPrivateFolder = 0700;
// Readable by every account that shares a queue folder, whatever the umask, so
// that each of them can open the file and try its lock: the lock says that a copy
// runs, never the file being there.
constexpr mode_t kSharedLockFile = 0644;
// The system's list of the locks held, for a file this user may not open.
constexpr qint64 kMaxLockList = qint64(4) << 20;
// A copy holds a shared folder's lock only for the few calls that take its lock
// file; one held longer is taken for a copy that is starting (or for a process
// that keeps the folder locked), and this copy does not start.
constexpr int kFolderTurnAttempts = 200;
constexpr long kFolderTurnPauseNs = 10'000'000;

enum class FolderTurn { Taken, Busy, NoFolderLock };

// The lock of the folder itself, held while a copy takes its lock file, so that
// a copy's look at another account's file and that file's removal are one step
// to every other copy.
FolderTurn takeFolderTurn(int dirFd)
{
    for (int attempt = 0; attempt < kFolderTurnAttempts; ++attempt) {
        if (::flock(dirFd, LOCK_EX | LOCK_NB) == 0)
            return FolderTurn::Taken;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return FolderTurn::NoFolderLock;
        const timespec pause{0, kFolderTurnPauseNs};
        ::nanosleep(&pause, nullptr);
    }
    return FolderTurn::Busy;
}

// The folder at path, entered without following a link, when it is a folder of
// this user's that no one else may write into or enter; its refusal otherwise.
OwnedFd openPrivateFolder(const QString& path, Refusal& refusal)
{
    const QByteArray name = QFile::encodeName(path);
    OwnedFd dir(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0) {
        const int error = errno;
        const EntryAtName there = lookAtName(AT_FDCWD, name);
        refusal = there.refusal && !there.isFolder() ? there.refusal : Refusal{FileRefusal::SystemError, error};
        return OwnedFd(-1);
    }
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        refusal = {FileRefusal::SystemError, EPERM};
        return OwnedFd(-1);
    }
    return dir;
}

// Whether any process holds a lock on the file, as the system lists its locks
// ("1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234567 0 EOF"); true when the list
// cannot be read. The inode alone decides: some file systems list another device
// than stat gives, and a lock on a namesake inode elsewhere only holds this copy off.
bool lockedBySomeone(const struct stat& file)
{
    const SmallFileRead list = readSmallFile(QStringLiteral("/proc/locks"), kMaxLockList);
    if (!list.ok())
        return true;
    constexpr int kPlaceField = 5;
    for (const QByteArray& line : list.content.split('\n')) {
        // A waiter ("1: -> FLOCK …") holds nothing.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() <= kPlaceField || fields[1] == "->")
            continue;
        const QList<QByteArray> place = fields[kPlaceField].split(':');
        bool ok = false;
        if (place.size() == 3 && place[2].toULongLong(&ok) == file.st_ino && ok)
            return true;
    }
    return false;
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
    const QString fileName = safe + u'.' + host + QStringLiteral(".lock");

    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    Refusal runtimeRefusal;
    OwnedFd folder = runtime.isEmpty() ? OwnedFd(-1) : openPrivateFolder(runtime, runtimeRefusal);
    QString folderPath = runtime;
    if (folder.get() < 0) {
        const QString cache = QDir::homePath() + QStringLiteral("/.cache");
        folderPath = cache + QStringLiteral("/winzelk-locks");
        // The first folder that cannot be made is the cause; a look after it
        // would only say that the lock folder is missing.
        for (const QString& made : {cache, folderPath}) {
            if (::mkdir(QFile::encodeName(made).constData(), kPrivateFolder) != 0 && errno != EEXIST) {
                m_refusal = {FileRefusal::SystemError, errno};
                m_path = made;
                return;
            }
        }
        folder = openPrivateFolder(folderPath, m_refusal);
    }
    m_path = folderPath + u'/' + fileName;
    if (!m_refusal)
        take(folder.get(), fileName, LockFile::OwnerOnly);
}

SingleInstance::SingleInstance(const QString& folder, const QString& fileName)
    : SingleInstance(folder, fileName, BeforeRemoval())
{
}

SingleInstance::SingleInstance(const QString& folder, const QString& fileName, const BeforeRemoval& beforeRemoval)
{
    m_path = folder + u'/' + fileName;
    const OwnedFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        m_refusal = {FileRefusal::SystemError, errno};
        return;
    }
    take(dir.get(), fileName, LockFile::Shared, beforeRemoval);
}

void SingleInstance::take(int dirFd, const QString& fileName, LockFile kind, const BeforeRemoval& beforeRemoval)
{
    const QByteArray name = QFile::encodeName(fileName);
    const mode_t mode = kind == LockFile::Shared ? kSharedLockFile : kOwnerOnlyFile;
    const FolderTurn turn = kind == LockFile::Shared ? takeFolderTurn(dirFd) : FolderTurn::NoFolderLock;
    if (turn == FolderTurn::Busy) {
        m_heldByAnother = true;
        m_refusal = {FileRefusal::SystemError, EWOULDBLOCK};
        return;
    }
    const auto endTurn = qScopeGuard([&] {
        if (turn == FolderTurn::Taken)
            ::flock(dirFd, LOCK_UN);
    });
    // Again when the name went to another file between the open and the lock (a
    // stale lock taken away): a lock on a file no longer named holds no one off.
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Never through a link, never waiting on a FIFO, a device not even opened.
        const EntryAtName there = lookAtName(dirFd, name);
        if ((m_refusal = there.refusal))
            return;
        OwnedFd fd(::openat(dirFd, name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
        if (fd.get() < 0 && errno == EACCES && kind == LockFile::Shared && !there.missing) {
            // Another account's lock file this user may not open: it holds this
            // user off only while its copy runs.
            if (lockedBySomeone(there.info)) {
                m_heldByAnother = true;
                m_refusal = {FileRefusal::SystemError, EWOULDBLOCK};
                return;
            }
            // Without the folder's lock its copy could take the file between the
            // look and the removal, and two copies would run: the file stays, and
            // the refusal names it.
            if (turn == FolderTurn::Taken) {
                if (beforeRemoval)
                    beforeRemoval();
                const EntryAtName still = lookAtName(dirFd, name);
                const bool same = !still.missing && !still.refusal && still.info.st_ino == there.info.st_ino
                    && still.info.st_dev == there.info.st_dev;
                if (!same || ::unlinkat(dirFd, name.constData(), 0) == 0 || errno == ENOENT)
                    continue;
            }
            errno = EACCES;
        }
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
            m_refusal = {errno == ELOOP        ? FileRefusal::Link
                             : errno == EISDIR ? FileRefusal::Folder
                                               : FileRefusal::SystemError,
                         errno};
            return;
        }
        if ((m_refusal = refusalOfKind(st.st_mode)))
            return;
        // In the user's own folder only the user's own file is a lock.
        if (kind == LockFile::OwnerOnly && st.st_uid != ::getuid()) {
            m_refusal = {FileRefusal::SystemError, EPERM};
            return;
        }
        if (kind == LockFile::Shared && st.st_uid == ::getuid() && (st.st_mode & 07777) != mode)
            ::fchmod(fd.get(), mode);
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            m_heldByAnother = errno == EWOULDBLOCK;
            m_refusal = {FileRefusal::SystemError, errno};
            return;
        }
        const EntryAtName now = lookAtName(dirFd, name);
        if (!now.missing && !now.refusal && now.info.st_ino == st.st_ino && now.info.st_dev == st.st_dev) {
            m_fd = std::move(fd);
            return;
        }
    }
    m_refusal = {FileRefusal::SystemError, EAGAIN};
}

} // namespace platform
