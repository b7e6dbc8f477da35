#include "platform/singleinstance.h"

#include "platform/lockfolder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The system's list of the locks held, for a file this user may not open.
constexpr qint64 kMaxLockList = qint64(4) << 20;
// Copies of this account that replace a lock file take turns through a lock in
// the account's private folder; one holds it for a few calls.
constexpr int kReplaceTurnAttempts = 200;
constexpr long kReplaceTurnPauseNs = 10'000'000;
constexpr char kReplaceTurnName[] = "winzelk-lock-replacement";

// The processes that hold a lock on the file, as the system lists its locks
// ("1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234567 0 EOF"), each with its account
// where /proc still shows it and whether the listed device is the one stat gives
// (some file systems list another); nothing when the list cannot be read.
std::optional<std::vector<HoldingProcess>> holdersOf(const struct stat& file, std::vector<bool>& sameDevice)
{
    const SmallFileRead list = readSmallFile(QStringLiteral("/proc/locks"), kMaxLockList);
    if (!list.ok())
        return std::nullopt;
    constexpr int kPidField = 4;
    constexpr int kPlaceField = 5;
    constexpr int kHex = 16;
    std::vector<HoldingProcess> holders;
    sameDevice.clear();
    for (const QByteArray& line : list.content.bytes().split('\n')) {
        // A waiter ("1: -> FLOCK …") holds nothing, and a POSIX or OFD lock (which
        // a reader can take on a file it may open) does not stand in a flock's way.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() <= kPlaceField || fields[1] != "FLOCK")
            continue;
        const QList<QByteArray> place = fields[kPlaceField].split(':');
        bool ok = false;
        if (place.size() != 3 || place[2].toULongLong(&ok) != file.st_ino || !ok)
            continue;
        bool majorOk = false;
        bool minorOk = false;
        const bool device = place[0].toUInt(&majorOk, kHex) == ::major(file.st_dev)
            && place[1].toUInt(&minorOk, kHex) == ::minor(file.st_dev) && majorOk && minorOk;
        HoldingProcess holder;
        holder.pid = fields[kPidField].toLongLong();
        struct stat process {};
        const QByteArray procPath = "/proc/" + QByteArray::number(holder.pid);
        holder.accountKnown = holder.pid > 0 && ::stat(procPath.constData(), &process) == 0;
        holder.account = holder.accountKnown ? process.st_uid : file.st_uid;
        holders.push_back(holder);
        sameDevice.push_back(device);
    }
    return holders;
}

// The holder that keeps a copy off this file: a process of the file owner's
// account. A lock that another account took on a file it could open, a reader's,
// decides nothing. A holder whose account cannot be told (its taker ended while a
// child keeps the lock, listed under the taker's pid) decides only where no other
// account can open the file, and only as listed on the file's own device: a
// namesake inode elsewhere is no one's hold on this file. A known holder of the
// owner's account counts by the inode alone, as some file systems list another
// device: at worst it holds this copy off.
std::optional<HoldingProcess> ownersHolder(const struct stat& file)
{
    std::vector<bool> sameDevice;
    const auto holders = holdersOf(file, sameDevice);
    if (!holders)
        return HoldingProcess{0, file.st_uid, false};
    const bool othersMayOpen = (file.st_mode & 077) != 0;
    for (size_t i = 0; i < holders->size(); ++i) {
        const HoldingProcess& holder = (*holders)[i];
        if (holder.accountKnown ? holder.account == file.st_uid : !othersMayOpen && sameDevice[i])
            return holder;
    }
    return std::nullopt;
}

// Only a file of this account that no other account may open is a lock that
// decides: no one else can hold it.
bool ownLockFile(const struct stat& file)
{
    return file.st_uid == ::getuid() && (file.st_mode & 077) == 0;
}

// A lock file of this account's, opened only to lock it: never through a link,
// never waiting on a FIFO, never a byte read.
OwnedFd openToLock(int dirFd, const QByteArray& name)
{
    return OwnedFd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// The lock on an entry looked at: opened, checked to be the file looked at, locked,
// and checked to be still under its name (a lock on a file no longer named holds no
// one off).
struct LockAttempt {
    enum class Outcome { Locked, Moved, Held, Failed } outcome = Outcome::Failed;
    OwnedFd fd{-1};
    struct stat info {};
    int error = 0;
};
LockAttempt lockLookedAt(int dirFd, const QByteArray& name, const struct stat& lookedAt)
{
    LockAttempt attempt;
    attempt.fd = openToLock(dirFd, name);
    if (attempt.fd.get() < 0 || ::fstat(attempt.fd.get(), &attempt.info) != 0) {
        attempt.error = errno;
        return attempt;
    }
    if (!sameEntry(attempt.info, lookedAt)) {
        attempt.outcome = LockAttempt::Outcome::Moved;
        return attempt;
    }
    if (::flock(attempt.fd.get(), LOCK_EX | LOCK_NB) != 0) {
        attempt.error = errno;
        attempt.outcome = attempt.error == EWOULDBLOCK ? LockAttempt::Outcome::Held : LockAttempt::Outcome::Failed;
        return attempt;
    }
    const EntryAtName now = lookAtName(dirFd, name);
    attempt.outcome = !now.missing && !now.refusal && sameEntry(now.info, attempt.info) ? LockAttempt::Outcome::Locked
                                                                                        : LockAttempt::Outcome::Moved;
    return attempt;
}

// A new lock file of this account, owner-only and locked before any name shows
// it, under a name of its own beside the lock's; -1 with errno.
OwnedFd makeLockedFile(int dirFd, const QByteArray& name, QByteArray& tempName)
{
    tempName = name + ".new." + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    OwnedFd fd(::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kOwnerOnlyFile));
    if (fd.get() >= 0) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0
            || ::linkat(AT_FDCWD, self.constData(), dirFd, tempName.constData(), AT_SYMLINK_FOLLOW) != 0)
            return OwnedFd(-1);
        return fd;
    }
    // File systems without unnamed files: nobody else can open it before its lock.
    fd = OwnedFd(::openat(dirFd, tempName.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnlyFile));
    if (fd.get() < 0)
        return fd;
    if (::fchmod(fd.get(), kOwnerOnlyFile) != 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::unlinkat(dirFd, tempName.constData(), 0);
        errno = error;
        return OwnedFd(-1);
    }
    return fd;
}

} // namespace

QString SingleInstance::holderSuffix() const
{
    return m_holder ? QStringLiteral(" (") + m_holder->russianText() + u')' : QString();
}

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

    const LockFolder folder = openLockFolder();
    if (folder.notMade) {
        m_refusal = {FileRefusal::SystemError, folder.error};
        m_path = folder.path;
        return;
    }
    m_path = folder.path + u'/' + fileName;
    if (folder.fd.get() < 0) {
        // A link or a file in the folder's place is told as what it is.
        const EntryAtName there = lookAtName(AT_FDCWD, QFile::encodeName(folder.path));
        m_refusal = there.refusal && !there.isFolder() ? there.refusal : Refusal{FileRefusal::SystemError, folder.error};
        return;
    }
    take(folder.fd.get(), fileName, LockFile::OwnerOnly);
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
    if (!isFirst() && m_refusal.errorNumber == EPERM && !m_heldByAnother)
        takeBeside(dir.get(), QFile::encodeName(fileName));
    if (isFirst())
        yieldToAnotherHolder(dir.get(), QFile::encodeName(fileName));
}

void SingleInstance::takeBeside(int dirFd, const QByteArray& name)
{
    const QByteArray beside = name + '.' + QByteArray::number(::getuid());
    m_refusal = {};
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const EntryAtName there = lookAtName(dirFd, beside);
        if ((m_refusal = there.refusal))
            return;
        if (there.missing) {
            if (placeNewLock(dirFd, beside, nullptr) || m_refusal)
                return;
            continue;
        }
        // Only this account's own owner-only file under this account's name.
        if (!ownLockFile(there.info)) {
            m_refusal = {FileRefusal::SystemError, EPERM};
            return;
        }
        LockAttempt locking = lockLookedAt(dirFd, beside, there.info);
        switch (locking.outcome) {
        case LockAttempt::Outcome::Locked:
            m_fd = std::move(locking.fd);
            return;
        case LockAttempt::Outcome::Moved:
            continue;
        case LockAttempt::Outcome::Held:
            m_heldByAnother = true;
            m_holder = ownersHolder(locking.info);
            m_refusal = {FileRefusal::SystemError, locking.error};
            return;
        case LockAttempt::Outcome::Failed:
            m_refusal = {FileRefusal::SystemError, locking.error};
            return;
        }
    }
    m_refusal = {FileRefusal::SystemError, EAGAIN};
}

void SingleInstance::yieldToAnotherHolder(int dirFd, const QByteArray& name)
{
    struct stat mine {};
    if (::fstat(m_fd.get(), &mine) != 0)
        return;
    const int listed = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    ::rewinddir(dir);
    const QByteArray prefix = name + '.';
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        bool accountName = false;
        if (entryName.startsWith(prefix))
            entryName.mid(prefix.size()).toUInt(&accountName);
        if (entryName != name && !accountName)
            continue;
        const EntryAtName there = lookAtName(dirFd, entryName);
        if (there.missing || there.refusal || sameEntry(there.info, mine))
            continue;
        if (const auto holder = ownersHolder(there.info)) {
            m_fd = OwnedFd(-1);
            m_heldByAnother = true;
            m_holder = *holder;
            m_refusal = {FileRefusal::SystemError, EWOULDBLOCK};
            return;
        }
    }
}

void SingleInstance::take(int dirFd, const QString& fileName, LockFile kind, const BeforeRemoval& beforeRemoval)
{
    const QByteArray name = QFile::encodeName(fileName);
    // Again when the name went to another file between the look and the lock (a
    // lock file replaced): a lock on a file no longer named holds no one off.
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Never through a link, never waiting on a FIFO, a device not even opened.
        const EntryAtName there = lookAtName(dirFd, name);
        if ((m_refusal = there.refusal))
            return;
        if (there.missing) {
            if (kind == LockFile::OwnerOnly) {
                // In the private folder no one else can make the name meanwhile.
                OwnedFd fd(
                    ::openat(dirFd, name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnlyFile));
                if (fd.get() < 0 && errno == EEXIST)
                    continue;
                if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
                    m_heldByAnother = errno == EWOULDBLOCK;
                    m_refusal = {FileRefusal::SystemError, errno};
                    return;
                }
                m_fd = std::move(fd);
                return;
            }
            if (placeNewLock(dirFd, name, nullptr))
                return;
            if (m_refusal)
                return;
            continue;
        }
        // In the private folder no one else can reach the file: this account's own one is the lock.
        const bool own = kind == LockFile::OwnerOnly ? there.info.st_uid == ::getuid() : ownLockFile(there.info);
        if (!own && kind == LockFile::OwnerOnly) {
            m_refusal = {FileRefusal::SystemError, EPERM};
            return;
        }
        if (own) {
            LockAttempt locking = lockLookedAt(dirFd, name, there.info);
            if (locking.outcome == LockAttempt::Outcome::Locked) {
                m_fd = std::move(locking.fd);
                return;
            }
            if (locking.outcome == LockAttempt::Outcome::Moved)
                continue;
            if (locking.outcome == LockAttempt::Outcome::Failed) {
                m_refusal = {FileRefusal::SystemError, locking.error};
                return;
            }
        }
        // Held by a process of the file owner's account: that account's copy runs.
        if (const auto holder = ownersHolder(there.info)) {
            m_heldByAnother = true;
            m_holder = *holder;
            m_refusal = {FileRefusal::SystemError, EWOULDBLOCK};
            return;
        }
        if (kind == LockFile::OwnerOnly)
            continue;
        // What no copy holds, or only a reader does (on a file others may open, or
        // this account's own file taken by another account), is replaced by a lock
        // file only this account can open.
        if (beforeRemoval)
            beforeRemoval();
        if (placeNewLock(dirFd, name, &there.info))
            return;
        if (m_refusal)
            return;
    }
    m_refusal = {FileRefusal::SystemError, EAGAIN};
}

bool SingleInstance::placeNewLock(int dirFd, const QByteArray& name, const struct stat* replaced)
{
    // This account's copies replace one at a time, so one never puts back what
    // another has just put in place.
    std::optional<SingleInstance> turn;
    if (replaced) {
        for (int attempt = 0; attempt < kReplaceTurnAttempts; ++attempt) {
            turn.emplace(QString::fromLatin1(kReplaceTurnName));
            if (turn->isFirst() || !turn->heldByAnother())
                break;
            turn.reset();
            const timespec pause{0, kReplaceTurnPauseNs};
            ::nanosleep(&pause, nullptr);
        }
    }
    QByteArray tempName;
    OwnedFd fd = makeLockedFile(dirFd, name, tempName);
    if (fd.get() < 0) {
        m_refusal = {FileRefusal::SystemError, errno};
        return false;
    }
    auto removeTemp = qScopeGuard([&] { ::unlinkat(dirFd, tempName.constData(), 0); });
    if (!replaced) {
        // Only where nothing is: a copy that made the name meanwhile keeps it.
        if (::linkat(dirFd, tempName.constData(), dirFd, name.constData(), 0) != 0) {
            if (errno != EEXIST)
                m_refusal = {FileRefusal::SystemError, errno};
            return false;
        }
    } else {
        // Swapped, and what came out looked at: only the file this copy looked at,
        // still held by no copy of its owner's, may go; anything else goes back.
        if (::renameat2(dirFd, tempName.constData(), dirFd, name.constData(), RENAME_EXCHANGE) != 0) {
            m_refusal = {FileRefusal::SystemError, errno};
            return false;
        }
        const EntryAtName out = lookAtName(dirFd, tempName);
        if (out.missing || out.refusal || !sameEntry(out.info, *replaced) || ownersHolder(out.info)) {
            // Put back; where that fails, what came out stays under the other name.
            if (::renameat2(dirFd, tempName.constData(), dirFd, name.constData(), RENAME_EXCHANGE) != 0)
                removeTemp.dismiss();
            return false;
        }
    }
    const EntryAtName now = lookAtName(dirFd, name);
    struct stat st {};
    if (now.missing || now.refusal || ::fstat(fd.get(), &st) != 0 || !sameEntry(now.info, st))
        return false;
    m_fd = std::move(fd);
    return true;
}

} // namespace platform
