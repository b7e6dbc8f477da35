#include "platform/files.h"

#include "platform/crashpoint.h"
#include "platform/markledger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>

namespace platform {
namespace {

// Greedy match that goes back only to the last '*': linear in practice and never
// exponential, whatever the mask.
bool matchMask(QStringView mask, QStringView name)
{
    qsizetype m = 0;
    qsizetype n = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            resume = n;
        } else if (m < mask.size() && (mask[m] == u'?' || mask[m].toCaseFolded() == name[n].toCaseFolded())) {
            ++m;
            ++n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

} // namespace

namespace {

// The length of the well-formed UTF-8 sequence at i, 0 where the byte starts none
// (a stray continuation, an overlong form, a surrogate, beyond U+10FFFF, cut short).
qsizetype utf8SequenceAt(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&bytes](qsizetype k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
    const unsigned lead = at(i);
    const auto inRange = [](unsigned b, unsigned low, unsigned high) { return b >= low && b <= high; };
    if (lead < 0x80)
        return 1;
    if (inRange(lead, 0xC2, 0xDF))
        return inRange(at(i + 1), 0x80, 0xBF) ? 2 : 0;
    // The second byte's range keeps out overlong forms and surrogates.
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (inRange(lead, 0xE0, 0xEF))
        return inRange(at(i + 1), low, high) && inRange(at(i + 2), 0x80, 0xBF) ? 3 : 0;
    if (inRange(lead, 0xF0, 0xF4))
        return inRange(at(i + 1), low, high) && inRange(at(i + 2), 0x80, 0xBF) && inRange(at(i + 3), 0x80, 0xBF) ? 4 : 0;
    return 0;
}

} // namespace

QString fileNameText(QByteArrayView name)
{
    constexpr char16_t kCarriedByteBase = 0xDC00;
    QString text;
    text.reserve(name.size());
    qsizetype i = 0;
    while (i < name.size()) {
        if (const qsizetype length = utf8SequenceAt(name, i); length > 0) {
            text += QString::fromUtf8(name.sliced(i, length));
            i += length;
        } else {
            text += QChar(char16_t(kCarriedByteBase + static_cast<unsigned char>(name[i])));
            ++i;
        }
    }
    return text;
}

bool wildcardMatch(const QString& mask, const QString& name)
{
    if (mask.size() > 1 && mask.endsWith(u'.') && mask != QStringLiteral("..")) {
        if (name.contains(u'.'))
            return false;
        return matchMask(QStringView(mask).chopped(1), name);
    }
    // "*.*" is every name, as on the old platform
    if (mask == QStringLiteral("*.*"))
        return true;
    return matchMask(mask, name);
}

QStringList listFolder(const QString& folder, const QString& mask, EntryKind kind, QList<PassedOver>* passedOver)
{
    QStringList names;
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return names;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == u"." || name == u".." || !wildcardMatch(mask, name))
            continue;
        // Decoded with a stand-in character, the name leads nowhere: every open and
        // rename of it would fail again at every scan.
        if (name.contains(QChar::ReplacementCharacter) && QFile::encodeName(name) != entry->d_name) {
            if (passedOver)
                passedOver->append({fileNameText(entry->d_name), {FileRefusal::UnusableName}});
            continue;
        }
        // Only a name that matches costs a look at its kind: a folder of thousands
        // of telegrams is listed for one name many times a minute.
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool isDir = S_ISDIR(st.st_mode);
        const bool kindMatches = kind == EntryKind::Files ? S_ISREG(st.st_mode)
            : kind == EntryKind::Directories              ? isDir
                                                          : S_ISREG(st.st_mode) || isDir;
        if (kindMatches) {
            names << name;
        } else if (passedOver && (kind != EntryKind::Directories || S_ISLNK(st.st_mode))) {
            passedOver->append({name, refusalOfKind(st.st_mode)});
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    if (passedOver)
        std::sort(passedOver->begin(), passedOver->end(),
                  [](const PassedOver& a, const PassedOver& b) { return a.name < b.name; });
    return names;
}

QString RenameOutcome::reason() const
{
    return systemErrorText(error);
}

RenameOutcome renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return {errno};
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing target.
    if (::link(src.constData(), dst.constData()) != 0)
        return {errno};
    ::unlink(src.constData());
    return {};
}

Refusal renameOverRegularFile(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_EXCHANGE) != 0) {
        if (errno == ENOENT) {
            // Nothing under to (or no from): a plain move that replaces nothing.
            const RenameOutcome moved = renameNoReplace(from, to);
            return moved ? Refusal{} : Refusal{FileRefusal::SystemError, moved.error};
        }
        if (errno != EINVAL && errno != ENOSYS)
            return {FileRefusal::SystemError, errno};
        // File systems without the swap: the look and the rename are apart.
        if (const Refusal there = refusalAtName(to))
            return there;
        if (::rename(src.constData(), dst.constData()) != 0)
            return {FileRefusal::SystemError, errno};
        return {};
    }
    crashPoint("file-swapped");
    const EntryAtName out = lookAtName(AT_FDCWD, src);
    if (out.missing || out.refusal.kind == FileRefusal::SystemError)
        return {};
    if (!out.refusal) {
        ::unlink(src.constData());
        return {};
    }
    // Not a file: back in its place, and the new file back under from.
    ::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_EXCHANGE);
    return out.refusal;
}

QString Refusal::text() const
{
    switch (kind) {
    case FileRefusal::None:
        return {};
    case FileRefusal::Link:
        return QStringLiteral("it is a symbolic link, not a file");
    case FileRefusal::Folder:
        return QStringLiteral("it is a folder, not a file");
    case FileRefusal::Pipe:
        return QStringLiteral("it is a pipe, not a file");
    case FileRefusal::Device:
        return QStringLiteral("it is a device, not a file");
    case FileRefusal::OtherKind:
        return QStringLiteral("it is not a regular file");
    case FileRefusal::TooLarge:
        return QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
    case FileRefusal::UnusableName:
        return QStringLiteral("its name is not valid UTF-8");
    case FileRefusal::NotADevice:
        return QStringLiteral("it is not a device");
    case FileRefusal::WideText:
        return QStringLiteral("it is saved as UTF-16 text, not as 8-bit text");
    case FileRefusal::SystemError:
        break;
    }
    return systemErrorText(errorNumber);
}

QString Refusal::russianText() const
{
    switch (kind) {
    case FileRefusal::None:
        return {};
    case FileRefusal::Link:
        return QStringLiteral("это символическая ссылка, а не файл");
    case FileRefusal::Folder:
        return QStringLiteral("это папка, а не файл");
    case FileRefusal::Pipe:
        return QStringLiteral("это канал (FIFO), а не файл");
    case FileRefusal::Device:
        return QStringLiteral("это устройство, а не файл");
    case FileRefusal::OtherKind:
        return QStringLiteral("это не обычный файл");
    case FileRefusal::TooLarge:
        return QStringLiteral("файл больше %1 байт").arg(maxBytes);
    case FileRefusal::UnusableName:
        return QStringLiteral("имя файла не в кодировке UTF-8");
    case FileRefusal::NotADevice:
        return QStringLiteral("это не устройство");
    case FileRefusal::WideText:
        return QStringLiteral("файл сохранен в кодировке UTF-16 (Юникод), а не в 8-битной");
    case FileRefusal::SystemError:
        break;
    }
    return systemErrorText(errorNumber);
}

Refusal refusalOfKind(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    const FileRefusal kind = S_ISLNK(mode) ? FileRefusal::Link
        : S_ISDIR(mode)                    ? FileRefusal::Folder
        : S_ISFIFO(mode)                   ? FileRefusal::Pipe
        : S_ISCHR(mode) || S_ISBLK(mode)   ? FileRefusal::Device
                                           : FileRefusal::OtherKind;
    return {kind};
}

EntryAtName lookAtName(int dirFd, const QByteArray& name)
{
    EntryAtName entry;
    if (::fstatat(dirFd, name.constData(), &entry.info, AT_SYMLINK_NOFOLLOW) == 0)
        entry.refusal = refusalOfKind(entry.info.st_mode);
    else if (errno == ENOENT)
        entry.missing = true;
    else
        entry.refusal = {FileRefusal::SystemError, errno};
    return entry;
}

Refusal refusalAtName(const QString& path)
{
    return lookAtName(AT_FDCWD, QFile::encodeName(path)).refusal;
}

RegularFile openRegularFileAt(int dirFd, const QByteArray& name, qint64 maxBytes, Oversize oversize)
{
    return openRegularFileAt(dirFd, name, maxBytes, oversize, {});
}

RegularFile openRegularFileAt(int dirFd, const QByteArray& name, qint64 maxBytes, Oversize oversize,
                              const BetweenLookAndOpen& betweenLookAndOpen)
{
    RegularFile result;
    const auto failed = [&result](int error) {
        result.fd = OwnedFd(-1);
        result.missing = error == ENOENT;
        if (!result.missing)
            result.refusal = {error == ELOOP ? FileRefusal::Link : FileRefusal::SystemError, error};
    };
    // A look first, so that a device or a FIFO is not even opened (opening some
    // devices does something); the check that counts is on the open descriptor.
    const EntryAtName there = lookAtName(dirFd, name);
    result.missing = there.missing;
    if (there.missing || (result.refusal = there.refusal))
        return result;
    struct stat info = there.info;
    if (betweenLookAndOpen)
        betweenLookAndOpen();
    // Never waits; a link put in its place since the look is refused (ELOOP), not followed.
    result.fd = OwnedFd(::openat(dirFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!result.ok() || ::fstat(result.fd.get(), &info) != 0) {
        failed(errno);
        return result;
    }
    if ((result.refusal = refusalOfKind(info.st_mode)) || (info.st_size > maxBytes && oversize == Oversize::Refuse)) {
        if (!result.refusal)
            result.refusal = {FileRefusal::TooLarge, 0, maxBytes};
        result.fd = OwnedFd(-1);
        return result;
    }
    result.size = info.st_size;
    return result;
}

RegularFile openRegularFile(const QString& path, qint64 maxBytes, Oversize oversize)
{
    return openRegularFileAt(AT_FDCWD, QFile::encodeName(path), maxBytes, oversize);
}

RegularFile openRegularFileForWriting(const QString& path, int flags, mode_t mode)
{
    return openRegularFileForWriting(path, flags, mode, {});
}

RegularFile openRegularFileForWriting(const QString& path, int flags, mode_t mode, const BetweenLookAndOpen& betweenLookAndOpen)
{
    RegularFile result;
    const QByteArray name = QFile::encodeName(path);
    const EntryAtName there = lookAtName(AT_FDCWD, name);
    if ((result.refusal = there.refusal))
        return result;
    const bool missing = there.missing;
    struct stat info = there.info;
    if (betweenLookAndOpen)
        betweenLookAndOpen();
    const int openFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (flags & ~O_TRUNC);
    result.fd = OwnedFd(::open(name.constData(), openFlags, mode));
    const bool opened = result.ok() && ::fstat(result.fd.get(), &info) == 0;
    if (opened && !(result.refusal = refusalOfKind(info.st_mode))) {
        // Cut only once it is known to be the file itself; from here on it blocks
        // as any file does.
        const int statusFlags = ::fcntl(result.fd.get(), F_GETFL);
        if (statusFlags < 0 || ::fcntl(result.fd.get(), F_SETFL, statusFlags & ~O_NONBLOCK) != 0
            || ((flags & O_TRUNC) && ::ftruncate(result.fd.get(), 0) != 0)) {
            result.refusal = {FileRefusal::SystemError, errno};
        } else {
            result.size = info.st_size;
            result.missing = missing;
            return result;
        }
    } else if (!opened) {
        result.refusal = {errno == ELOOP ? FileRefusal::Link : FileRefusal::SystemError, errno};
    }
    result.fd = OwnedFd(-1);
    return result;
}

OpenedDevice openCharacterDevice(const QString& path, int access, const BetweenLookAndOpen& betweenLookAndOpen)
{
    OpenedDevice result;
    const QByteArray name = QFile::encodeName(path);
    const auto deviceRefusal = [](mode_t mode) { return S_ISCHR(mode) ? Refusal{} : Refusal{FileRefusal::NotADevice}; };
    // A look first, so that a FIFO or a file is not even opened.
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        result.refusal = {FileRefusal::SystemError, errno};
        return result;
    }
    if ((result.refusal = deviceRefusal(info.st_mode)))
        return result;
    if (betweenLookAndOpen)
        betweenLookAndOpen();
    result.fd = OwnedFd(::open(name.constData(), (access & O_ACCMODE) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!result.ok() || ::fstat(result.fd.get(), &info) != 0) {
        result.refusal = {FileRefusal::SystemError, errno};
    } else if (!(result.refusal = deviceRefusal(info.st_mode))) {
        const int statusFlags = ::fcntl(result.fd.get(), F_GETFL);
        if (statusFlags >= 0 && ::fcntl(result.fd.get(), F_SETFL, statusFlags & ~O_NONBLOCK) == 0)
            return result;
        result.refusal = {FileRefusal::SystemError, errno};
    }
    result.fd = OwnedFd(-1);
    return result;
}

bool openRegularFile(QFile& file, const QString& path, qint64 maxBytes, RegularFile& opened, Oversize oversize)
{
    opened = openRegularFile(path, maxBytes, oversize);
    if (!opened.ok())
        return false;
    if (!file.open(opened.fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        opened.fd = OwnedFd(-1);
        opened.refusal = {FileRefusal::SystemError, EBADF};
        return false;
    }
    // The QFile closes the descriptor from now on.
    opened.fd.release();
    return true;
}

SmallFileRead readSmallFile(const QString& path, qint64 maxBytes, Oversize oversize)
{
    SmallFileRead result;
    const RegularFile opened = openRegularFile(path, maxBytes, oversize);
    if (!opened.ok()) {
        result.missing = opened.missing;
        result.refusal = opened.refusal;
        result.error = opened.refusal.text();
        return result;
    }
    const int fd = opened.fd.get();
    const auto tooLarge = [&] {
        result.refusal = {FileRefusal::TooLarge, 0, maxBytes};
        result.error = result.refusal.text();
        result.content.clear();
    };
    // The file may still grow while it is read: never more than the limit.
    const qint64 readLimit = oversize == Oversize::ReadHead ? maxBytes : maxBytes + 1;
    result.content.resize(qsizetype(std::min(opened.size, readLimit)));
    qint64 done = 0;
    for (;;) {
        if (done == result.content.size()) {
            if (done >= readLimit)
                break;
            result.content.resize(qsizetype(std::min<qint64>(readLimit, std::max<qint64>(done * 2, 4096))));
        }
        const ssize_t got = ::read(fd, result.content.data() + done, size_t(result.content.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.refusal = {FileRefusal::SystemError, errno};
            result.error = result.refusal.text();
            result.content.clear();
            return result;
        }
        if (got == 0)
            break;
        done += got;
    }
    result.content.truncate(qsizetype(done));
    if (done > maxBytes)
        tooLarge();
    return result;
}

QList<PassedOver> PassedOverNotices::fresh(const QList<PassedOver>& scanned)
{
    QList<PassedOver> news;
    for (const PassedOver& entry : scanned) {
        if (!m_told.contains(entry))
            news << entry;
    }
    m_told = scanned;
    return news;
}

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
            std::ignore = ledger->record(LedgerKind::Partial, baseName(pattern), info);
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
        if (!ledger->record(LedgerKind::Partial, partialName, st))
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
                std::ignore = MarkLedger(folderOf(pattern)).record(LedgerKind::Partial, baseName(pattern), st);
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
        if (mark == MarkRead::Unsupported && ledgerHolds(QFile::encodeName(folder), LedgerKind::Partial, name, st))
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
// A telegram's copy is read and filed as the queued files it stands for are.
constexpr mode_t kMarkerMode = 0644;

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
        if (!ledger->record(LedgerKind::Marker, marker, st))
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

RenameOutcome writeMarker(const QString& to, QByteArrayView content)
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
    if (outcome && (::fchmod(fd.get(), kMarkerMode) != 0 || ::fsync(fd.get()) != 0 || ::fstat(fd.get(), &st) != 0))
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
    // attributes): the program's own only where the folder's record names this very file.
    return ledgerHolds(folderOf(name), LedgerKind::Marker, baseName(name), st) ? MarkerMark::Carried : MarkerMark::Absent;
}

EnteredFolder::EnteredFolder(const QString& path, Missing missing)
    : m_path(path)
{
    while (m_path.size() > 1 && m_path.endsWith(u'/'))
        m_path.chop(1);
    const QByteArray name = QFile::encodeName(m_path);
    if (missing == Missing::Make && ::mkdir(name.constData(), 0777) != 0 && errno != EEXIST) {
        m_refusal = {FileRefusal::SystemError, errno};
        return;
    }
    m_fd = OwnedFd(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (m_fd.get() >= 0)
        return;
    const int error = errno;
    if (error == ELOOP || error == ENOTDIR)
        m_refusal = lookAtName(AT_FDCWD, name).refusal;
    if (!m_refusal || m_refusal.kind == FileRefusal::Folder || m_refusal.kind == FileRefusal::SystemError)
        m_refusal = {FileRefusal::SystemError, error};
}

QString EnteredFolder::pathOf(const QString& name) const
{
    return QStringLiteral("/proc/self/fd/%1/").arg(m_fd.get()) + name;
}

Refusal removeRegularFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const EntryAtName there = lookAtName(AT_FDCWD, name);
    if (there.missing || there.refusal)
        return there.refusal;
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return {FileRefusal::SystemError, errno};
    return {};
}

bool entryExists(const QString& path)
{
    const EntryAtName there = lookAtName(AT_FDCWD, QFile::encodeName(path));
    return !there.missing && there.refusal.kind != FileRefusal::SystemError;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fromSettingsPath(const QString& path)
{
    QString result = path;
    result.replace(u'\\', u'/');
    return result;
}

QString resolveBelow(const QString& base, const QString& path)
{
    const QString p = fromSettingsPath(path);
    if (p.isEmpty() || QDir::isAbsolutePath(p))
        return p;
    return QDir(base).filePath(p);
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace platform
