#include "platform/markledger.h"

#include "platform/crashpoint.h"
#include "platform/files.h"
#include "platform/lockfolder.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace platform {
namespace {

// Far more than the markers and partials a folder holds at once.
constexpr qint64 kMaxLedgerBytes = qint64(1) << 20;
// Another run of the account holds the lock only while it writes the record; a
// lock held longer is a stranger's, and the record is refused rather than waited for.
constexpr auto kLockTry = std::chrono::milliseconds(20);
constexpr int kLockTries = 100;

// Each account keeps its own record, so that two accounts sharing a folder never
// write over each other's and none can put entries into another's.
QByteArray ledgerName(const char* suffix = "")
{
    return kMarkLedgerName + ('.' + QByteArray::number(quint64(::getuid()))) + suffix;
}

bool ownRegularFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}
// Owner-only, as the partial files it names.
constexpr mode_t kLedgerMode = 0600;

struct ParsedEntry {
    LedgerKind kind;
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    QByteArray hash;
};

// A marker holds a telegram, a partial what a write had put in it when recorded:
// far less. A larger file is told by its identity only.
constexpr qint64 kMaxHashedBytes = qint64(64) << 20;

// The hash of the bytes of the file open as fd (size from fstat), read from its
// start without moving its offset; empty where it is too large or cannot be read
// whole.
QByteArray hashOfBytes(int fd, qint64 size)
{
    if (fd < 0 || size < 0 || size > kMaxHashedBytes)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char chunk[65536];
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, chunk, size_t(std::min<qint64>(sizeof chunk, size - done)), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        hash.addData(QByteArrayView(chunk, got));
        done += got;
    }
    // Grown since fstat: not the bytes the size says.
    char more = 0;
    if (::pread(fd, &more, 1, off_t(size)) != 0)
        return {};
    return hash.result().toBase64();
}

// The record's own file: no other account may have put it there nor write it.
bool ownRecord(const struct stat& info)
{
    return ownRegularFile(info) && (info.st_mode & 022) == 0;
}

// The suffix of the record's fresh names, kept where something else stands under
// its own name.
constexpr char kFreshRecord[] = ".r";

// The account's records under fresh names in the folder.
QList<QByteArray> freshRecordNames(int dirFd)
{
    QList<QByteArray> names;
    DIR* const dir = ::fdopendir(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return names;
    const QByteArray prefix = ledgerName(kFreshRecord);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix) && name.size() > prefix.size())
            names << name;
    }
    ::closedir(dir);
    return names;
}

// The record under name as a regular file of at most kMaxLedgerBytes; empty where
// there is none, or something else stands under its name.
QByteArray readLedger(int dirFd, const QByteArray& name)
{
    const OwnedFd fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !ownRecord(info) || info.st_size > kMaxLedgerBytes)
        return {};
    QByteArray content(qsizetype(info.st_size), '\0');
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t got = ::read(fd.get(), content.data() + done, size_t(content.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    // A cut last line is none, and must not run into the next record's first.
    content.truncate(content.lastIndexOf('\n', done - 1) + 1);
    return content;
}

// The record under its own name and under fresh ones: a kill may leave two (or a
// half-written one, whose cut last line is none), and every entry still names the
// very file it was made for.
QByteArray readLedger(int dirFd)
{
    QByteArray content = readLedger(dirFd, ledgerName());
    for (const QByteArray& name : freshRecordNames(dirFd))
        content += readLedger(dirFd, name);
    return content;
}

// "M <device> <inode> <name> <size> <hash>" a line (P for a partial), the name
// percent-encoded so that any name fits on a line, the hash "-" where there is
// none; a record of an earlier version ends after the name. A line of another
// form is none.
QList<ParsedEntry> readEntries(int dirFd)
{
    QList<ParsedEntry> entries;
    const QList<QByteArray> lines = readLedger(dirFd).split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if ((fields.size() != 4 && fields.size() != 6) || fields[0].size() != 1
            || (fields[0][0] != char(LedgerKind::Marker) && fields[0][0] != char(LedgerKind::Partial)))
            continue;
        bool deviceOk = false;
        bool inodeOk = false;
        bool sizeOk = fields.size() == 4;
        ParsedEntry entry{LedgerKind(fields[0][0]),
                          QByteArray::fromPercentEncoding(fields[3]),
                          dev_t(fields[1].toULongLong(&deviceOk)),
                          ino_t(fields[2].toULongLong(&inodeOk)),
                          -1,
                          {}};
        if (fields.size() == 6) {
            entry.size = fields[4].toLongLong(&sizeOk);
            if (fields[5] != "-")
                entry.hash = fields[5];
        }
        if (deviceOk && inodeOk && sizeOk && !entry.name.isEmpty())
            entries << entry;
    }
    return entries;
}

bool sameLedgerFile(const ParsedEntry& entry, const struct stat& info)
{
    return entry.device == info.st_dev && entry.inode == info.st_ino;
}

// The very file recorded, or one that holds the bytes recorded: after a remount
// device and inode are new, and what the record can still prove is the bytes.
// A marker's bytes never change once recorded, and a remount may give another
// file the very numbers recorded (a FAT folder numbers its files anew in the order
// they are met): a marker whose bytes were recorded is proven by them alone.
bool provenFile(const ParsedEntry& entry, int fd, const struct stat& info)
{
    const auto sameBytes = [&] {
        return !entry.hash.isEmpty() && entry.size == qint64(info.st_size) && hashOfBytes(fd, entry.size) == entry.hash;
    };
    if (entry.kind == LedgerKind::Marker && !entry.hash.isEmpty())
        return sameBytes();
    return sameLedgerFile(entry, info) || sameBytes();
}

} // namespace

LedgerProof ledgerProof(const QByteArray& folder, LedgerKind kind, const QByteArray& name, int fd, const struct stat& info)
{
    const OwnedFd dirFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return LedgerProof::Absent;
    LedgerProof proof = LedgerProof::Absent;
    for (const ParsedEntry& entry : readEntries(dirFd.get())) {
        if (entry.kind != kind || entry.name != name)
            continue;
        if (provenFile(entry, fd, info))
            return LedgerProof::Proven;
        proof = LedgerProof::Unproven;
    }
    return proof;
}

namespace {

// Only the account's own file that no other account may open is its lock: another
// account may make anything under the name in a folder open to all, and lock a
// file it may open for good.
bool ownLedgerLock(const struct stat& info)
{
    return ownRegularFile(info) && (info.st_mode & 077) == 0;
}

// Waits the bounded while for the lock on fd; false where it is not had.
bool lockWithin(int fd)
{
    for (int tries = 0; ::flock(fd, LOCK_EX | LOCK_NB) != 0; ++tries) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || tries == kLockTries)
            return false;
        std::this_thread::sleep_for(kLockTry);
    }
    return true;
}

// The account's lock for the record of the folder (its device and inode), in the
// account's lock folder where no other account can put a file in its way; -1
// where there is no such folder, or another run holds it past the bounded wait
// (held then set).
OwnedFd takeAccountLock(int dirFd, bool& held)
{
    held = false;
    struct stat folder {};
    const LockFolder locks = openLockFolder();
    if (locks.fd.get() < 0 || ::fstat(dirFd, &folder) != 0)
        return OwnedFd(-1);
    const QByteArray name = "winzelk-marks-" + QByteArray::number(quint64(folder.st_dev)) + '-'
        + QByteArray::number(quint64(folder.st_ino)) + ".lock";
    OwnedFd fd(::openat(locks.fd.get(), name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        kLedgerMode));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !ownRegularFile(info))
        return OwnedFd(-1);
    if (!lockWithin(fd.get())) {
        held = true;
        return OwnedFd(-1);
    }
    return fd;
}

// The folder's own lock file when it is the account's own (made here where
// missing); -1 otherwise, foreign set where something else stands under its name
// (another account's file, a link, a FIFO, a file others may open).
OwnedFd openFolderLock(int dirFd, bool& foreign)
{
    const QByteArray name = ledgerName(".lock");
    OwnedFd fd(
        ::openat(dirFd, name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kLedgerMode));
    struct stat info {};
    foreign = false;
    if (fd.get() >= 0 && ::fstat(fd.get(), &info) == 0 && ownLedgerLock(info))
        return fd;
    struct stat there {};
    foreign = ::fstatat(dirFd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !ownLedgerLock(there);
    return OwnedFd(-1);
}

} // namespace

QList<ForeignLedgerFile> foreignLedgerFiles(const QByteArray& folder)
{
    QList<ForeignLedgerFile> foreign;
    const OwnedFd dirFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return foreign;
    const QByteArray base = folder.endsWith('/') ? folder : folder + '/';
    for (const bool isLock : {false, true}) {
        const QByteArray name = ledgerName(isLock ? ".lock" : "");
        struct stat there {};
        if (::fstatat(dirFd.get(), name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
            && !(isLock ? ownLedgerLock(there) : ownRecord(there)))
            foreign << ForeignLedgerFile{base + name, there.st_uid, isLock};
    }
    return foreign;
}

MarkLedger::MarkLedger(const QByteArray& folder)
    : m_dirFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_dirFd.get() < 0)
        return;
    // The account's runs on this computer take turns here whatever stands in the folder.
    bool accountLockHeld = false;
    m_accountLockFd = takeAccountLock(m_dirFd.get(), accountLockHeld);
    if (accountLockHeld) {
        m_dirFd = OwnedFd(-1);
        return;
    }
    // Runs on other computers sharing the folder see only the folder's lock; a
    // stranger's file under its name is no one's lock and is passed over.
    bool foreign = false;
    OwnedFd lock = openFolderLock(m_dirFd.get(), foreign);
    if (lock.get() >= 0 && lockWithin(lock.get())) {
        m_lockFd = std::move(lock);
        return;
    }
    // Without either lock the record cannot be changed safely; with the account's
    // own, a stranger's file in the folder's lock's place holds nothing off.
    if (!(foreign && m_accountLockFd.get() >= 0))
        m_dirFd = OwnedFd(-1);
}

QList<MarkLedger::Entry> MarkLedger::liveEntries() const
{
    QList<Entry> live;
    for (const ParsedEntry& entry : readEntries(m_dirFd.get())) {
        // A file gone from its name (moved on, renamed back, removed, changed) is out
        // of the record; one a remount renumbered keeps its entry, under its new identity.
        // Only a regular file is opened at all: a FIFO or a device there is not touched.
        const RegularFile file = openRegularFileAt(m_dirFd.get(), entry.name, kMaxHashedBytes, Oversize::ReadHead);
        const int fd = file.fd.get();
        struct stat there {};
        if (!file.ok() || file.missing || fd < 0 || ::fstat(fd, &there) != 0 || !provenFile(entry, fd, there))
            continue;
        // The very file: its bytes as they are now (a partial filled since, a
        // record of an earlier version), so that a remount to come finds them.
        const bool same = sameLedgerFile(entry, there);
        live << Entry{entry.kind,
                      entry.name,
                      there.st_dev,
                      there.st_ino,
                      same ? qint64(there.st_size) : entry.size,
                      same ? hashOfBytes(fd, qint64(there.st_size)) : entry.hash};
    }
    return live;
}

bool MarkLedger::write(const QList<Entry>& entries)
{
    QByteArray content;
    for (const Entry& entry : entries)
        content += char(entry.kind) + (' ' + QByteArray::number(quint64(entry.device))) + ' '
            + QByteArray::number(quint64(entry.inode)) + ' ' + entry.name.toPercentEncoding() + ' '
            + QByteArray::number(entry.size) + ' ' + (entry.hash.isEmpty() ? QByteArray("-") : entry.hash) + '\n';
    // Written whole under a fresh name and renamed into place, so a killed write
    // leaves the old record; a fresh name, made here, is never a link, a FIFO or
    // another account's file someone put there first.
    QByteArray workName;
    OwnedFd fd(-1);
    for (int tries = 0; fd.get() < 0 && tries < kLockTries; ++tries) {
        workName = ledgerName(kFreshRecord) + QByteArray::number(QRandomGenerator::system()->generate64());
        fd = OwnedFd(::openat(m_dirFd.get(), workName.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kLedgerMode));
        if (fd.get() < 0 && errno != EEXIST)
            return false;
    }
    qsizetype done = 0;
    while (fd.get() >= 0 && done < content.size()) {
        const ssize_t n = ::write(fd.get(), content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    if (fd.get() < 0 || done < content.size() || ::fsync(fd.get()) != 0) {
        ::unlinkat(m_dirFd.get(), workName.constData(), 0);
        return false;
    }
    // Where the record's own name holds what the account may not replace (another
    // account's file in a folder open to all but sticky, a folder), the record
    // stays under its fresh name: passed over, that thing holds nothing up.
    struct stat there {};
    const bool ownName = ::fstatat(m_dirFd.get(), ledgerName().constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 || ownRecord(there);
    const bool named = ownName && ::renameat(m_dirFd.get(), workName.constData(), m_dirFd.get(), ledgerName().constData()) == 0;
    // Only now the records it replaces, the account's own: a kill before leaves
    // both, read together.
    for (const QByteArray& name : freshRecordNames(m_dirFd.get())) {
        if ((named || name != workName) && ::fstatat(m_dirFd.get(), name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
            && ownRegularFile(there))
            ::unlinkat(m_dirFd.get(), name.constData(), 0);
    }
    return true;
}

bool MarkLedger::record(LedgerKind kind, const QByteArray& name, int fd, const struct stat& info)
{
    if (!ok())
        return false;
    // A name may stand for two files for a moment: a partial, and the old file a
    // swap brings out under its name.
    QList<Entry> entries = liveEntries();
    entries.removeIf(
        [&](const Entry& entry) { return entry.name == name && entry.device == info.st_dev && entry.inode == info.st_ino; });
    entries << Entry{kind, name, info.st_dev, info.st_ino, qint64(info.st_size), hashOfBytes(fd, qint64(info.st_size))};
    const bool written = write(entries);
    crashPoint("mark-recorded");
    return written;
}

void MarkLedger::forget(const QByteArray& name)
{
    if (!ok())
        return;
    QList<Entry> entries = liveEntries();
    entries.removeIf([&name](const Entry& entry) { return entry.name == name; });
    std::ignore = write(entries);
}

} // namespace platform
