// Held and marked files: the partials a run writes and the markers it names, each
// carrying a mark that tells the program's file from a user's of the same name.
#include "platform/files.h"

#include "platform/crashpoint.h"
#include "platform/markledger.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// The mark a held file carries from its making until it has its final name: the
// partial's own name, so that a sweep removes only what a run of these programs
// made under that very name. A user's ".vorlink.ini.backup" has no such mark,
// whatever its name, and a placed file whose mark outlived a killed run carries a
// name it no longer has.
constexpr char kHeldFileMark[] = "user.winzelk.partial";
constexpr qsizetype kRandomSuffixLength = 6;

QByteArray baseName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

bool setHeldMark(int fd, const QByteArray& name)
{
    return ::fsetxattr(fd, kHeldFileMark, name.constData(), size_t(name.size()), 0) == 0;
}

enum class MarkRead { Matches, Other, Unsupported };

MarkRead readHeldMark(int fd, const QByteArray& name)
{
    char value[NAME_MAX + 1];
    const ssize_t size = ::fgetxattr(fd, kHeldFileMark, value, sizeof value);
    if (size < 0 && errno == ENOTSUP)
        return MarkRead::Unsupported;
    return size == name.size() && QByteArrayView(value, size) == name ? MarkRead::Matches : MarkRead::Other;
}

void fillRandomSuffix(QByteArray& pattern)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QRandomGenerator* random = QRandomGenerator::system();
    for (qsizetype i = pattern.size() - kRandomSuffixLength; i < pattern.size(); ++i)
        pattern[i] = kLetters[random->bounded(int(sizeof kLetters - 1))];
}

// Made unnamed, held and marked, then linked under a free name: there is no
// moment at which the name shows a file without its mark. -1 where the file
// system or the missing /proc cannot do it, with nothing left behind.
int createUnnamedHeldFile(QByteArray& pattern, bool& unsupported)
{
    const QByteArray original = pattern;
    OwnedFd fd(::open(folderOf(original).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, kOwnerOnlyFile));
    if (fd.get() < 0) {
        unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
        return -1;
    }
    // Nobody else can reach it yet, so the lock is there at once.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        unsupported = true;
        return -1;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return -1;
    for (;;) {
        pattern = original;
        fillRandomSuffix(pattern);
        // Without a mark the folder's record names it, before it has the name.
        std::optional<MarkLedger> ledger;
        if (!setHeldMark(fd.get(), baseName(pattern))) {
            ledger.emplace(folderOf(pattern));
            std::ignore = ledger->record(LedgerKind::Partial, baseName(pattern), fd.get(), info);
        }
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, pattern.constData(), AT_SYMLINK_FOLLOW) == 0) {
            crashPoint("held-file-named");
            return fd.release();
        }
        if (errno != EEXIST) {
            unsupported = errno == ENOENT || errno == EXDEV || errno == EPERM || errno == EOPNOTSUPP;
            return -1;
        }
    }
}

// The file under to gets the mark of the name the swap brings it out under; the
// descriptor, so that the mark goes again where no swap took it.
// Where no mark holds, the folder's record names it instead, held by ledger until
// the swap is done.
OwnedFd markForSwap(const QByteArray& to, const QByteArray& partialName, std::optional<MarkLedger>& ledger)
{
    OwnedFd old(::open(to.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (old.get() < 0 || ::fstat(old.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return OwnedFd(-1);
    if (!setHeldMark(old.get(), partialName)) {
        ledger.emplace(folderOf(to));
        if (!ledger->record(LedgerKind::Partial, partialName, old.get(), st))
            return OwnedFd(-1);
    }
    crashPoint("held-file-old-marked");
    return old;
}

} // namespace

int createHeldFile(QByteArray& pattern)
{
    const QByteArray original = pattern;
    bool unsupported = false;
    if (const int fd = createUnnamedHeldFile(pattern, unsupported); fd >= 0 || !unsupported)
        return fd;
    // File systems without unnamed files: made under its name, then held and marked.
    for (;;) {
        pattern = original;
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // A sweep may have taken the file between its making and its lock: then
        // it is gone from the folder, and another is made.
        struct stat st {};
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // A folder without locks or marks (some network file systems): the file
        // goes unheld or unmarked, and no sweep can take it either.
        if (!held && errno != EWOULDBLOCK)
            return fd;
        if (held && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            // Named before it could be recorded: a run killed right here leaves what
            // the sweep can only name.
            if (!setHeldMark(fd, baseName(pattern)))
                std::ignore = MarkLedger(folderOf(pattern)).record(LedgerKind::Partial, baseName(pattern), fd, st);
            return fd;
        }
        ::close(fd);
    }
}

Refusal placeHeldFile(int fd, const QString& from, const QString& to)
{
    const QByteArray partial = QFile::encodeName(from);
    std::optional<MarkLedger> ledger;
    const OwnedFd old = markForSwap(QFile::encodeName(to), baseName(partial), ledger);
    const Refusal refusal = renameOverRegularFile(from, to);
    if (refusal) {
        if (old.get() >= 0)
            ::fremovexattr(old.get(), kHeldFileMark);
        return refusal;
    }
    crashPoint("held-file-placed");
    ::fremovexattr(fd, kHeldFileMark);
    return {};
}

RenameOutcome placeHeldFileNoReplace(int fd, const QString& from, const QString& to)
{
    const RenameOutcome outcome = renameNoReplace(from, to);
    if (outcome) {
        crashPoint("held-file-placed");
        ::fremovexattr(fd, kHeldFileMark);
    }
    return outcome;
}

namespace {

SweepOutcome sweepMatching(const QString& folder, const std::function<bool(QByteArrayView)>& candidate)
{
    SweepOutcome outcome;
    const OwnedFd dirFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return outcome;
    QList<QByteArray> candidates;
    if (DIR* dir = ::fdopendir(::fcntl(dirFd.get(), F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArrayView name(entry->d_name);
            // Compared as the folder holds the names, so a day folder of thousands
            // of files costs little.
            if (name.size() > kRandomSuffixLength && name != ".." && candidate(name)
                && (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN))
                candidates << name.toByteArray();
        }
        ::closedir(dir);
    }
    for (const QByteArray& name : std::as_const(candidates)) {
        // Only a regular file is opened at all: a FIFO or a device is not touched.
        if (const EntryAtName there = lookAtName(dirFd.get(), name); there.missing || there.refusal)
            continue;
        const OwnedFd fd(::openat(dirFd.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        struct stat st {};
        // Only this user's files that no live run holds, and that are still the file under the name.
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()
            || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        MarkRead mark = readHeldMark(fd.get(), name);
        // Without marks, the folder's record tells the program's partial from a user's file.
        if (mark == MarkRead::Unsupported && ledgerHolds(QFile::encodeName(folder), LedgerKind::Partial, name, fd.get(), st))
            mark = MarkRead::Matches;
        if (mark == MarkRead::Unsupported) {
            outcome.unproven << fileNameText(name);
            continue;
        }
        const EntryAtName still = lookAtName(dirFd.get(), name);
        if (mark != MarkRead::Matches || still.missing || still.refusal || still.info.st_ino != st.st_ino
            || still.info.st_dev != st.st_dev)
            continue;
        if (::unlinkat(dirFd.get(), name.constData(), 0) == 0)
            ++outcome.removed;
    }
    return outcome;
}

} // namespace

SweepOutcome sweepUnheldFiles(const QString& folder, const QString& prefix)
{
    const QByteArray encodedPrefix = QFile::encodeName(prefix);
    return sweepMatching(folder, [&encodedPrefix](QByteArrayView name) {
        return name.size() == encodedPrefix.size() + kRandomSuffixLength && name.startsWith(encodedPrefix);
    });
}

SweepOutcome sweepUnheldFiles(const QString& folder)
{
    // A hidden partial's name: "." + the file's name + "." + its random part (a
    // queued telegram's ends in ".new" + its random part).
    return sweepMatching(folder, [](QByteArrayView name) {
        const QByteArrayView stem = name.first(name.size() - kRandomSuffixLength);
        // The folder's record and its lock are never a partial, whatever their names end in.
        return name.startsWith('.') && (stem.endsWith('.') || stem.endsWith(".new")) && !name.startsWith(kMarkLedgerName);
    });
}

namespace {

// Apart from the partial mark, so that no sweep ever takes a marker for a partial.
constexpr char kMarkerMark[] = "user.winzelk.marker";

} // namespace

namespace {

// Marks the file open as fd (st from fstat) with the marker's name to, or records
// it in the folder's record where no mark holds, then names it so without
// replacing a file. A file that neither can tell as the program's is refused its
// name: under it, it would be taken for a user's file and never taken up again.
RenameOutcome nameAsMarker(int fd, const struct stat& st, const QString& from, const QString& to)
{
    const QByteArray target = QFile::encodeName(to);
    const QByteArray marker = baseName(target);
    const bool marked = ::fsetxattr(fd, kMarkerMark, marker.constData(), size_t(marker.size()), 0) == 0;
    // Held until the file has the name.
    std::optional<MarkLedger> ledger;
    if (!marked) {
        ledger.emplace(folderOf(target));
        if (!ledger->record(LedgerKind::Marker, marker, fd, st))
            return {ENOTSUP};
    }
    const RenameOutcome outcome = renameNoReplace(from, to);
    if (!outcome && marked)
        ::fremovexattr(fd, kMarkerMark);
    if (!outcome && ledger)
        ledger->forget(marker);
    return outcome;
}

} // namespace

RenameOutcome renameToMarker(const QString& from, const QString& to)
{
    const OwnedFd fd(::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode))
        return nameAsMarker(fd.get(), st, from, to);
    return renameNoReplace(from, to);
}

RenameOutcome writeMarker(const QString& to, QByteArrayView content, mode_t sourceMode)
{
    const QByteArray target = QFile::encodeName(to);
    // A held partial until it is whole: a run killed before leaves what the start's sweep takes.
    QByteArray pattern = folderOf(target) + "/." + baseName(target) + ".XXXXXX";
    const OwnedFd fd(createHeldFile(pattern));
    if (fd.get() < 0)
        return {errno};
    const QString partial = QFile::decodeName(pattern);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd.get(), content.data() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    struct stat st {};
    RenameOutcome outcome{done == content.size() ? 0 : errno ? errno : EIO};
    if (outcome && (::fchmod(fd.get(), sourceMode & 0777) != 0 || ::fsync(fd.get()) != 0 || ::fstat(fd.get(), &st) != 0))
        outcome = {errno};
    if (outcome)
        outcome = nameAsMarker(fd.get(), st, partial, to);
    if (!outcome) {
        ::unlink(pattern.constData());
        return outcome;
    }
    ::fremovexattr(fd.get(), kHeldFileMark);
    return outcome;
}

MarkerMark markerMarkAt(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const OwnedFd fd(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return MarkerMark::Absent;
    char value[NAME_MAX + 1];
    const ssize_t size = ::fgetxattr(fd.get(), kMarkerMark, value, sizeof value);
    if (size >= 0 && QByteArrayView(value, size) == baseName(name))
        return MarkerMark::Carried;
    // No mark, or none that could be read or set (a file system without user
    // attributes): the program's own only where the folder's record names this very
    // file, or the bytes it recorded (a remount renumbers the files).
    switch (ledgerProof(folderOf(name), LedgerKind::Marker, baseName(name), fd.get(), st)) {
    case LedgerProof::Proven:
        return MarkerMark::Carried;
    case LedgerProof::Unproven:
        return MarkerMark::Unproven;
    case LedgerProof::Absent:
        break;
    }
    return MarkerMark::Absent;
}

} // namespace platform
