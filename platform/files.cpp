/*
 * Gathers the checked file operations: listing and mask matching, looks at entries that never
 * follow links, and opening, reading, writing, renaming and removing of files. Each opener looks
 * at the name first and then checks the opened descriptor with fstat, so a kind changed between
 * the two is still refused. Refusal carries the reason, as English or Russian text, and lookAtName
 * is the shared look that most of the other functions start from. Reads go through readOpened or
 * FileReader, which size their buffer by the file's size at open and never read beyond the limit
 * or count given.
 */
#include "platform/files.h"

#include "platform/crashpoint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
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
    // star is the mask position of the last '*' and resume the name position it was tried from; on
    // a mismatch the star takes one more character. For "a*c" against "abxc", 'c' fails at 'b' and
    // 'x', resume moves on each time, and 'c' meets 'c' at 3, so the name matches.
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
    // Trailing stars match an empty rest: "abc*" matches "abc".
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
    // Bytes past the end read as 0, which no continuation range takes, so a cut-off sequence gives
    // 0.
    const auto at = [&bytes](qsizetype k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
    const unsigned lead = at(i);
    const auto inRange = [](unsigned b, unsigned low, unsigned high) { return b >= low && b <= high; };
    if (lead < 0x80)
        return 1;
    // Leads 0xC0 and 0xC1 fall outside, as they could only start overlong forms of ASCII.
    if (inRange(lead, 0xC2, 0xDF))
        return inRange(at(i + 1), 0x80, 0xBF) ? 2 : 0;
    // The second byte's range keeps out overlong forms and surrogates.
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    // E0 80 80 (an overlong U+0000) fails the 0xA0 floor, ED A0 80 (the surrogate U+D800) fails
    // the 0x9F ceiling, and F4 90 80 80 (U+110000) fails 0x8F.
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
    // A byte that starts no valid sequence becomes U+DC00 plus its value, e.g. a lone 0xE9 becomes
    // U+DCE9, so each such byte shows as a character of its own, not as U+FFFD.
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
    // A mask ending in '.' (not "." or "..") means names without a dot: the dot is dropped and any
    // name with one fails, so "*." matches "README" but not "a.txt".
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
    // A folder that cannot be opened gives an empty list, like one with no matching names.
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
        // Not following links, a link counts as a link, never as the file or folder it names; an
        // entry gone since readdir is skipped.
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
    // Sorted, so readdir's order never shows through.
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
    // RENAME_NOREPLACE makes the move fail with EEXIST rather than replace an existing target.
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
    // RENAME_EXCHANGE swaps both names at once, so whatever stood under to lands under from, where
    // it is judged before anything is removed.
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
    // src now names what stood under to.
    const EntryAtName out = lookAtName(AT_FDCWD, src);
    // Nothing there left to judge (gone, or the look failed): the new file is in place, so the
    // rename counts as done.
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
    case FileRefusal::OtherOwner:
        return QStringLiteral("it belongs to the account %1, not to this program's").arg(accountName(owner));
    case FileRefusal::OthersMayWrite:
        // The mode in octal, four digits padded with zeros: 0664 for a group-writable file.
        return QStringLiteral("accounts other than its owner may write it (mode %1)").arg(mode & 07777, 4, 8, QLatin1Char('0'));
    case FileRefusal::SystemError:
        break;
    }
    // SystemError, and any value outside the cases, shows the text of errorNumber.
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
    case FileRefusal::OtherOwner:
        return QStringLiteral("файл принадлежит пользователю %1, а не программе").arg(accountName(owner));
    case FileRefusal::OthersMayWrite:
        return QStringLiteral("файл могут изменять и другие пользователи (права %1)").arg(mode & 07777, 4, 8, QLatin1Char('0'));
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

Refusal refusalOfOwnership(const struct stat& info)
{
    // The owner must be the effective user; a file readable but owned by another account is still
    // refused.
    if (info.st_uid != ::geteuid())
        return {FileRefusal::OtherOwner, 0, 0, info.st_uid};
    // Group or other write bits refuse: 0664 is refused, 0644 passes.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return {FileRefusal::OthersMayWrite, 0, 0, info.st_uid, info.st_mode};
    return {};
}

QString accountName(uid_t account)
{
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // Reentrant lookup into a stack buffer; an unknown account shows as its number.
    if (::getpwuid_r(account, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(account);
}

EntryAtName lookAtName(int dirFd, const QByteArray& name)
{
    EntryAtName entry;
    // Present (with None for a regular file), missing on ENOENT, or SystemError with errno for any
    // other failure.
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
    // The hook runs exactly between the look and the open, where the entry could be replaced.
    if (betweenLookAndOpen)
        betweenLookAndOpen();
    // Never waits; a link put in its place since the look is refused (ELOOP), not followed.
    result.fd = OwnedFd(::openat(dirFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!result.ok() || ::fstat(result.fd.get(), &info) != 0) {
        failed(errno);
        return result;
    }
    // With maxBytes 1000 and a 1500-byte file, Refuse closes it with TooLarge carrying 1000;
    // ReadHead keeps it open, and readOpened reads only the first 1000 bytes.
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
    // Another account's file is not even opened; the check that counts is on the descriptor.
    if ((result.refusal = there.refusal) || (!there.missing && (result.refusal = refusalOfOwnership(there.info))))
        return result;
    const bool missing = there.missing;
    struct stat info = there.info;
    if (betweenLookAndOpen)
        betweenLookAndOpen();
    // O_TRUNC is kept out of the open and done by ftruncate below, so a file found to be another's
    // or not regular is never cut; O_NONBLOCK keeps a FIFO in its place from blocking the open.
    const int openFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (flags & ~O_TRUNC);
    // What this makes is never open to other writers, so that it is taken again next time.
    result.fd = OwnedFd(::open(name.constData(), openFlags, mode & ~mode_t(S_IWGRP | S_IWOTH)));
    const bool opened = result.ok() && ::fstat(result.fd.get(), &info) == 0;
    // Kind and ownership are checked again on the descriptor; those are the checks that count.
    if (opened && !(result.refusal = refusalOfKind(info.st_mode)) && !(result.refusal = refusalOfOwnership(info))) {
        // Cut only once it is known to be the file itself; from here on it blocks
        // as any file does.
        const int statusFlags = ::fcntl(result.fd.get(), F_GETFL);
        if (statusFlags < 0 || ::fcntl(result.fd.get(), F_SETFL, statusFlags & ~O_NONBLOCK) != 0
            || ((flags & O_TRUNC) && ::ftruncate(result.fd.get(), 0) != 0)) {
            result.refusal = {FileRefusal::SystemError, errno};
        } else {
            result.size = info.st_size;
            // True when the look found nothing at the name.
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
    // stat follows links, unlike the file openers, so a symbolic link naming a character device is
    // accepted.
    if (::stat(name.constData(), &info) != 0) {
        result.refusal = {FileRefusal::SystemError, errno};
        return result;
    }
    if ((result.refusal = deviceRefusal(info.st_mode)))
        return result;
    if (betweenLookAndOpen)
        betweenLookAndOpen();
    // Only the access-mode bits of access are used; O_NONBLOCK keeps the open from waiting and is
    // cleared once it is known to be a device.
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

FileReader::FileReader(const QString& path, qint64 maxBytes, Oversize oversize)
    : m_file(openRegularFile(path, maxBytes, oversize))
{
}

FileBytes FileReader::read(qint64 count)
{
    // Advances only by what came, so after a short read at the end of the file the position stays
    // there.
    FileBytes got = readAt(m_position, count);
    m_position += got.size();
    return got;
}

FileBytes FileReader::readAt(qint64 offset, qint64 count)
{
    if (!ok() || offset < 0 || count <= 0)
        return {};
    // Sized by what the file held when opened, so a count a file claims for itself
    // costs no memory the file does not fill.
    QByteArray bytes(qsizetype(std::clamp<qint64>(m_file.size - offset, std::min<qint64>(count, 4096), count)),
                     Qt::Uninitialized);
    // A 100-byte file read from 0 with count 1000000 starts with the 4096-byte floor, gets 100
    // bytes, meets the end and is cut to 100.
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done >= count)
                break;
            // The file grew past its size at open: the buffer doubles, 4096, 8192 and on, never
            // beyond count.
            bytes.resize(qsizetype(std::min<qint64>(count, qint64(done) * 2)));
        }
        const ssize_t got = ::pread(m_file.fd.get(), bytes.data() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Kept in m_error; this read returns nothing.
            m_error = errno;
            return {};
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return FileBytes(std::move(bytes));
}

namespace {

SmallFileRead readOpened(const RegularFile& opened, qint64 maxBytes, Oversize oversize)
{
    SmallFileRead result;
    if (!opened.ok()) {
        result.missing = opened.missing;
        result.refusal = opened.refusal;
        result.error = opened.refusal.text();
        return result;
    }
    const int fd = opened.fd.get();
    QByteArray content;
    const auto tooLarge = [&] {
        result.refusal = {FileRefusal::TooLarge, 0, maxBytes};
        result.error = result.refusal.text();
        content.clear();
    };
    // The file may still grow while it is read: never more than the limit.
    const qint64 readLimit = oversize == Oversize::ReadHead ? maxBytes : maxBytes + 1;
    // Refuse reads up to one byte more than maxBytes, so a file that grew past the limit since the
    // open is caught: with maxBytes 1000, a file opened at 900 bytes and grown to 2000 stops at
    // 1001 and is refused with no content.
    content.resize(qsizetype(std::min(opened.size, readLimit)));
    qint64 done = 0;
    for (;;) {
        if (done == content.size()) {
            if (done >= readLimit)
                break;
            // At least 4096 bytes, then doubling, never beyond readLimit.
            content.resize(qsizetype(std::min<qint64>(readLimit, std::max<qint64>(done * 2, 4096))));
        }
        const ssize_t got = ::read(fd, content.data() + done, size_t(content.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.refusal = {FileRefusal::SystemError, errno};
            result.error = result.refusal.text();
            content.clear();
            return result;
        }
        if (got == 0)
            break;
        done += got;
    }
    content.truncate(qsizetype(done));
    // Under ReadHead done never passes maxBytes, so the head read is kept.
    if (done > maxBytes)
        tooLarge();
    result.content = FileBytes(std::move(content));
    return result;
}

} // namespace

SmallFileRead readSmallFile(const QString& path, qint64 maxBytes, Oversize oversize)
{
    return readOpened(openRegularFile(path, maxBytes, oversize), maxBytes, oversize);
}

SmallFileRead readOwnSmallFile(const QString& path, qint64 maxBytes)
{
    RegularFile opened = openRegularFile(path, maxBytes);
    struct stat info {};
    if (opened.ok()) {
        // Ownership is checked on the open descriptor before any byte is read; a refused file is
        // closed.
        if (::fstat(opened.fd.get(), &info) != 0)
            opened.refusal = {FileRefusal::SystemError, errno};
        else
            opened.refusal = refusalOfOwnership(info);
        if (opened.refusal)
            opened.fd = OwnedFd(-1);
    }
    return readOpened(opened, maxBytes, Oversize::Refuse);
}

OwnFileOpened openOwnFileForWriting(const QString& path, int flags, mode_t mode)
{
    // Only an ownership refusal leads to a new name; every other outcome, success included, comes
    // back as it is.
    OwnFileOpened result{openRegularFileForWriting(path, flags, mode), path, {}};
    const FileRefusal kind = result.file.refusal.kind;
    if (kind != FileRefusal::OtherOwner && kind != FileRefusal::OthersMayWrite)
        return result;
    // replaced keeps why the asked-for path was not used.
    result.replaced = result.file.refusal;
    // A name no one can have made ready for us: made exclusively, never over anything.
    const QFileInfo named(path);
    // "/data/report.csv" gives "/data/report-", six random characters and ".csv", such as
    // "/data/report-a7Kq2Z.csv".
    const QString stem = named.path() + u'/' + named.completeBaseName() + u'-';
    const QString extension = named.suffix().isEmpty() ? QString() : u'.' + named.suffix();
    static constexpr char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int kRandomLength = 6;
    constexpr int kMostTries = 100;
    for (int attempt = 0; attempt < kMostTries; ++attempt) {
        QString random;
        for (int i = 0; i < kRandomLength; ++i)
            random += QLatin1Char(kNameCharacters[QRandomGenerator::system()->bounded(int(sizeof kNameCharacters) - 1)]);
        result.path = stem + random + extension;
        // O_EXCL makes a taken name fail with EEXIST, and another is drawn.
        result.file = openRegularFileForWriting(result.path, (flags & ~O_TRUNC) | O_EXCL, mode);
        const Refusal& refused = result.file.refusal;
        // Stops on success or on any error other than EEXIST; after 100 taken names the last
        // EEXIST refusal is returned.
        if (result.file.ok() || (refused.kind == FileRefusal::SystemError && refused.errorNumber != EEXIST))
            break;
    }
    return result;
}

mode_t newFileMode(mode_t cap)
{
    // The kernel's status of a process is a few kilobytes.
    constexpr qint64 kMaxStatusBytes = 64 * 1024;
    constexpr mode_t kUsualUmask = 022;
    const SmallFileRead status = readSmallFile(QStringLiteral("/proc/self/status"), kMaxStatusBytes);
    for (const QByteArray& line : status.content.bytes().split('\n'))
        if (line.startsWith("Umask:"))
            return cap & ~mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    // No readable status or no Umask line: 022 is assumed.
    return cap & ~kUsualUmask;
}

QList<PassedOver> PassedOverNotices::fresh(const QList<PassedOver>& scanned)
{
    QList<PassedOver> news;
    for (const PassedOver& entry : scanned) {
        if (!m_told.contains(entry))
            news << entry;
    }
    // The whole scan replaces what was told, so an entry is reported once while it stays, and
    // again if it vanishes and comes back.
    m_told = scanned;
    return news;
}

EnteredFolder::EnteredFolder(const QString& path, Missing missing)
    : m_path(path)
{
    // Trailing slashes go but "/" stays: "/data//" becomes "/data".
    while (m_path.size() > 1 && m_path.endsWith(u'/'))
        m_path.chop(1);
    const QByteArray name = QFile::encodeName(m_path);
    // An existing folder is fine; the mode is narrowed by the umask.
    if (missing == Missing::Make && ::mkdir(name.constData(), 0777) != 0 && errno != EEXIST) {
        m_refusal = {FileRefusal::SystemError, errno};
        return;
    }
    // O_NOFOLLOW makes a link in the folder's place fail with ELOOP.
    m_fd = OwnedFd(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (m_fd.get() >= 0)
        return;
    const int error = errno;
    // ELOOP or ENOTDIR: a look tells what stands there instead; a folder, a failed look or no
    // refusal falls back to the open's error.
    if (error == ELOOP || error == ENOTDIR)
        m_refusal = lookAtName(AT_FDCWD, name).refusal;
    if (!m_refusal || m_refusal.kind == FileRefusal::Folder || m_refusal.kind == FileRefusal::SystemError)
        m_refusal = {FileRefusal::SystemError, error};
}

QString EnteredFolder::pathOf(const QString& name) const
{
    // Goes through the held descriptor, so the name resolves in the folder that was opened even if
    // the path now leads elsewhere.
    return QStringLiteral("/proc/self/fd/%1/").arg(m_fd.get()) + name;
}

Refusal removeRegularFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const EntryAtName there = lookAtName(AT_FDCWD, name);
    // Only a regular file is unlinked; a missing one counts as removed, with no refusal.
    if (there.missing || there.refusal)
        return there.refusal;
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return {FileRefusal::SystemError, errno};
    return {};
}

bool entryExists(const QString& path)
{
    const EntryAtName there = lookAtName(AT_FDCWD, QFile::encodeName(path));
    // Any kind counts, links and folders too; a failed look counts as absent.
    return !there.missing && there.refusal.kind != FileRefusal::SystemError;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fromSettingsPath(const QString& path)
{
    QString result = path;
    // "data\in" becomes "data/in".
    result.replace(u'\\', u'/');
    return result;
}

QString resolveBelow(const QString& base, const QString& path)
{
    const QString p = fromSettingsPath(path);
    // Empty and absolute paths come back as they are; a relative one is joined under base:
    // "/opt/x" with "data\in" gives "/opt/x/data/in".
    if (p.isEmpty() || QDir::isAbsolutePath(p))
        return p;
    return QDir(base).filePath(p);
}

QString executableFolder()
{
    // Without an application object, the folder is taken from where /proc/self/exe points.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace platform
