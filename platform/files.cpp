#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
                passedOver->append({name, {FileRefusal::UnusableName}});
            continue;
        }
        // Only a name that matches costs a look at its kind: a folder of thousands
        // of telegrams is listed for one name many times a minute.
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool isDir = S_ISDIR(st.st_mode);
        const bool wanted = kind == EntryKind::Files ? S_ISREG(st.st_mode)
            : kind == EntryKind::Directories         ? isDir
                                                     : S_ISREG(st.st_mode) || isDir;
        if (wanted) {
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
    struct stat out {};
    if (::lstat(src.constData(), &out) != 0)
        return {};
    if (S_ISREG(out.st_mode)) {
        ::unlink(src.constData());
        return {};
    }
    // Not a file: back in its place, and the new file back under from.
    const Refusal refusal = refusalOfKind(out.st_mode);
    ::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_EXCHANGE);
    return refusal;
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

Refusal refusalAtName(const QString& path)
{
    struct stat named {};
    if (::lstat(QFile::encodeName(path).constData(), &named) != 0)
        return {};
    return refusalOfKind(named.st_mode);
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
    struct stat info = {};
    if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        failed(errno);
        return result;
    }
    if ((result.refusal = refusalOfKind(info.st_mode)))
        return result;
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
    struct stat info = {};
    const bool missing = ::lstat(name.constData(), &info) != 0;
    if (!missing) {
        if ((result.refusal = refusalOfKind(info.st_mode)))
            return result;
    } else if (errno != ENOENT) {
        result.refusal = {FileRefusal::SystemError, errno};
        return result;
    }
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
    const qint64 wanted = oversize == Oversize::ReadHead ? maxBytes : maxBytes + 1;
    result.content.resize(qsizetype(std::min(opened.size, wanted)));
    qint64 done = 0;
    for (;;) {
        if (done == result.content.size()) {
            if (done >= wanted)
                break;
            result.content.resize(qsizetype(std::min<qint64>(wanted, std::max<qint64>(done * 2, 4096))));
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

// The mark a held file carries from its making: its own name, so that a sweep
// removes only what a run of these programs made under that very name. A user's
// ".vorlink.ini.backup" has no such mark, whatever its name.
constexpr char kHeldFileMark[] = "user.winzelk.partial";

QByteArray baseName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool carriesHeldMark(int fd, const QByteArray& name)
{
    char value[NAME_MAX + 1];
    const ssize_t size = ::fgetxattr(fd, kHeldFileMark, value, sizeof value);
    return size == name.size() && QByteArrayView(value, size) == name;
}

} // namespace

int createHeldFile(QByteArray& pattern)
{
    const QByteArray original = pattern;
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
            const QByteArray name = baseName(pattern);
            ::fsetxattr(fd, kHeldFileMark, name.constData(), size_t(name.size()), XATTR_CREATE);
            return fd;
        }
        ::close(fd);
    }
}

void releaseHeldFile(int fd)
{
    ::fremovexattr(fd, kHeldFileMark);
}

int sweepUnheldFiles(const QString& folder, const QString& prefix)
{
    constexpr qsizetype kSuffixLength = 6;
    int removed = 0;
    // Every replacing write sweeps its folder: the names are compared as the
    // folder holds them, so a day folder of thousands of files costs little.
    const QByteArray wanted = QFile::encodeName(prefix);
    const OwnedFd dirFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return 0;
    QList<QByteArray> candidates;
    if (DIR* dir = ::fdopendir(::fcntl(dirFd.get(), F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArrayView name(entry->d_name);
            if (name.size() == wanted.size() + kSuffixLength && name.startsWith(wanted))
                candidates << name.toByteArray();
        }
        ::closedir(dir);
    }
    for (const QByteArray& name : std::as_const(candidates)) {
        // Only a regular file is opened at all: a FIFO or a device is not touched.
        struct stat named {};
        if (::fstatat(dirFd.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
            continue;
        const OwnedFd fd(::openat(dirFd.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        struct stat st {};
        // Only this user's files that carry the mark of their own name, that no
        // live run holds, and that are still the file under the name.
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()
            || !carriesHeldMark(fd.get(), name) || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0
            || ::fstatat(dirFd.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != st.st_ino
            || named.st_dev != st.st_dev)
            continue;
        if (::unlinkat(dirFd.get(), name.constData(), 0) == 0)
            ++removed;
    }
    return removed;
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
    struct stat named {};
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(name.constData(), &named) == 0)
        m_refusal = refusalOfKind(named.st_mode);
    if (!m_refusal)
        m_refusal = {FileRefusal::SystemError, error};
}

QString EnteredFolder::pathOf(const QString& name) const
{
    return QStringLiteral("/proc/self/fd/%1/").arg(m_fd.get()) + name;
}

Refusal removeRegularFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named {};
    if (::lstat(name.constData(), &named) != 0)
        return errno == ENOENT ? Refusal{} : Refusal{FileRefusal::SystemError, errno};
    if (const Refusal refusal = refusalOfKind(named.st_mode))
        return refusal;
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return {FileRefusal::SystemError, errno};
    return {};
}

bool entryExists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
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
