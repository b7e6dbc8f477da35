#include "platform/markledger.h"

#include "platform/crashpoint.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <tuple>
#include <unistd.h>

namespace platform {
namespace {

// Far more than the markers and partials a folder holds at once.
constexpr qint64 kMaxLedgerBytes = qint64(1) << 20;
constexpr char kLedgerWorkName[] = ".winzelk.marks.new";
// Owner-only, as the partial files it names.
constexpr mode_t kLedgerMode = 0600;

struct ParsedEntry {
    LedgerKind kind;
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
};

// The record as a regular file of at most kMaxLedgerBytes; empty where there is
// none, or something else stands under its name.
QByteArray readLedger(int dirFd)
{
    const OwnedFd fd(::openat(dirFd, kMarkLedgerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxLedgerBytes)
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
    content.truncate(done);
    return content;
}

// "M <device> <inode> <name>" a line (P for a partial); a line of another form is none.
QList<ParsedEntry> readEntries(int dirFd)
{
    QList<ParsedEntry> entries;
    const QList<QByteArray> lines = readLedger(dirFd).split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() < 4 || fields[0].size() != 1
            || (fields[0][0] != char(LedgerKind::Marker) && fields[0][0] != char(LedgerKind::Partial)))
            continue;
        bool deviceOk = false;
        bool inodeOk = false;
        const qsizetype nameAt = fields[0].size() + fields[1].size() + fields[2].size() + 3;
        ParsedEntry entry{LedgerKind(fields[0][0]), lines[i].mid(nameAt), dev_t(fields[1].toULongLong(&deviceOk)),
                          ino_t(fields[2].toULongLong(&inodeOk))};
        if (deviceOk && inodeOk && !entry.name.isEmpty())
            entries << entry;
    }
    return entries;
}

bool entryIsFile(const ParsedEntry& entry, const struct stat& info)
{
    return entry.device == info.st_dev && entry.inode == info.st_ino;
}

} // namespace

bool ledgerHolds(const QByteArray& folder, LedgerKind kind, const QByteArray& name, const struct stat& info)
{
    const OwnedFd dirFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return false;
    for (const ParsedEntry& entry : readEntries(dirFd.get())) {
        if (entry.kind == kind && entry.name == name && entryIsFile(entry, info))
            return true;
    }
    return false;
}

MarkLedger::MarkLedger(const QByteArray& folder)
    : m_dirFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    while (m_dirFd.get() >= 0 && ::flock(m_dirFd.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            m_dirFd = OwnedFd(-1);
    }
}

QList<MarkLedger::Entry> MarkLedger::liveEntries() const
{
    QList<Entry> live;
    for (const ParsedEntry& entry : readEntries(m_dirFd.get())) {
        // A file gone from its name (moved on, renamed back, removed) is out of the record.
        struct stat there {};
        if (::fstatat(m_dirFd.get(), entry.name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(there.st_mode)
            && entryIsFile(entry, there))
            live << Entry{entry.kind, entry.name, entry.device, entry.inode};
    }
    return live;
}

bool MarkLedger::write(const QList<Entry>& entries)
{
    QByteArray content;
    for (const Entry& entry : entries)
        content += char(entry.kind) + (' ' + QByteArray::number(quint64(entry.device))) + ' '
            + QByteArray::number(quint64(entry.inode)) + ' ' + entry.name + '\n';
    // Written whole beside it and renamed into place, so a killed write leaves the
    // old record; the work file's name is fixed, and only a holder of the lock writes
    // it: never through a link, into a FIFO or a device someone put there.
    const OwnedFd fd(::openat(m_dirFd.get(), kLedgerWorkName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              kLedgerMode));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd.get(), content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fsync(fd.get()) == 0 && ::renameat(m_dirFd.get(), kLedgerWorkName, m_dirFd.get(), kMarkLedgerName) == 0;
}

bool MarkLedger::record(LedgerKind kind, const QByteArray& name, const struct stat& info)
{
    // A line holds one name; the programs make no name with a line break.
    if (!ok() || name.contains('\n'))
        return false;
    // A name may stand for two files for a moment: a partial, and the old file a
    // swap brings out under its name.
    QList<Entry> entries = liveEntries();
    entries.removeIf(
        [&](const Entry& entry) { return entry.name == name && entry.device == info.st_dev && entry.inode == info.st_ino; });
    entries << Entry{kind, name, info.st_dev, info.st_ino};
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
