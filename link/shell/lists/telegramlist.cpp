#include "link/shell/lists/telegramlist.h"

#include "link/channel/telegramfiles.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

namespace vorlink {
namespace {

constexpr qsizetype kNumberLength = 3;
constexpr qsizetype kExtensionLength = 4;     // ".brk"
constexpr qsizetype kUncountedMarkLength = 4; // "b005"
constexpr char kArchivePrefix[] = "ARC";

QString timeText(const QFileInfo& info)
{
    return info.lastModified().time().toString(QStringLiteral("H:mm:ss"));
}

QString numberCaption(const QString& name)
{
    if (name.back().isDigit())
        return name.right(kNumberLength);
    return name.left(name.size() - kExtensionLength).right(kNumberLength);
}

// ".b" and three digits: the centre's count of our telegrams did not match ours.
QString failureOf(const QString& name)
{
    const QString extension = name.mid(name.lastIndexOf(u'.') + 1);
    const bool uncounted = extension.size() == kUncountedMarkLength && extension.front().toLower() == u'b'
        && isAsciiDigit(extension[1]) && isAsciiDigit(extension[2]) && isAsciiDigit(extension[3]);
    return uncounted ? QStringLiteral("НЕ ПРИНЯТА ЦКС") : QString();
}

// UTF-16 after a byte-order mark (an odd last byte dropped), else code page 1251.
QString telegramText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    if (bytes.startsWith("\xFE\xFF")) {
        QString text;
        text.reserve((bytes.size() - 2) / 2);
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            text += QChar(char16_t((static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1])));
        return text;
    }
    return platform::toUnicode(bytes, platform::CodePage::Cp1251);
}

} // namespace

bool isUnlistedName(const QString& name)
{
    return IsRawCopyName(name) || name.contains(QStringLiteral(".tlg")) || name.contains(QStringLiteral(".rcv"));
}

namespace {

bool isArchiveName(const QString& name)
{
    // The mask is case-blind on the old system; "arc…" is taken as well.
    return name.startsWith(QString::fromLatin1(kArchivePrefix), Qt::CaseInsensitive);
}

// A name with an extension (the mask "*.?*").
bool hasExtension(const QString& name)
{
    const qsizetype dot = name.indexOf(u'.');
    return dot >= 0 && dot + 1 < name.size();
}

TelegramListItem itemOf(const QFileInfo& info, bool withMarks)
{
    const QString name = info.fileName();
    if (isArchiveName(name))
        return TelegramListItem{name.right(kNumberLength), timeText(info), name, std::nullopt, QString()};
    TelegramListItem item{numberCaption(name), timeText(info), name, std::nullopt, failureOf(name)};
    if (withMarks)
        item.marked = ReadFileMark(info.filePath()).value_or(false);
    return item;
}

} // namespace

QList<TelegramListItem> ReadTelegramList(const QString& folder, bool withMarks, QList<platform::PassedOver>* passedOver)
{
    QList<TelegramListItem> items;
    if (folder.isEmpty())
        return items;
    const QDir dir(folder);
    // Only regular files: a link would show a file from anywhere, a FIFO hold the pane.
    for (const QString& name : platform::listFolder(folder, QStringLiteral("*.?*"), platform::EntryKind::Files, passedOver)) {
        if (isAsciiDigit(name.front()) && !isUnlistedName(name))
            items << itemOf(QFileInfo(dir.filePath(name)), withMarks);
        else if (isArchiveName(name))
            items << itemOf(QFileInfo(dir.filePath(name)), false);
    }
    // The files the workstation took over follow the telegrams.
    std::stable_partition(items.begin(), items.end(), [](const TelegramListItem& item) { return !isArchiveName(item.fileName); });
    return items;
}

std::optional<TelegramListItem> ReadTelegramListItem(const QString& path, bool withMarks)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const bool telegram = !name.isEmpty() && isAsciiDigit(name.front()) && !isUnlistedName(name);
    if (!hasExtension(name) || !(telegram || isArchiveName(name)) || info.isSymLink() || !info.isFile())
        return std::nullopt;
    return itemOf(info, withMarks && telegram);
}

std::optional<bool> ReadFileMark(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // A link's mark would be that of a file elsewhere.
    if (::lgetxattr(name.constData(), kMarkAttribute, nullptr, 0) >= 0)
        return true;
    if (errno == ENODATA)
        return false;
    return std::nullopt;
}

bool WriteFileMark(const QString& path, bool marked)
{
    // Marked only on the telegram's own file: a link put in its place is not
    // followed to a file elsewhere, a FIFO not waited on.
    const platform::RegularFile file = platform::openRegularFile(path, 0, platform::Oversize::ReadHead);
    if (!file.ok())
        return false;
    const int fd = file.fd.get();
    if (!marked)
        return ::fremovexattr(fd, kMarkAttribute) == 0 || errno == ENODATA;
    if (::fsetxattr(fd, kMarkAttribute, "1", 1, 0) != 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && !(info.st_mode & S_IWUSR))
        ::fchmod(fd, (info.st_mode & 07777) | S_IWUSR);
    return true;
}

std::optional<QString> LoadTelegramText(const QString& path)
{
    const platform::SmallFileRead read = platform::readSmallFile(path, kMaxTelegramText);
    if (!read.ok() || read.missing)
        return std::nullopt;
    return telegramText(read.content.bytes());
}

std::optional<QString> LoadTelegramHead(const QString& path, qint64 byteLimit)
{
    platform::FileReader file(path, byteLimit, platform::Oversize::ReadHead);
    if (!file.ok())
        return std::nullopt;
    const qint64 size = file.size();
    const QByteArray head = file.read(byteLimit).bytes();
    if (head.size() >= size)
        return telegramText(head);
    return telegramText(head) + QStringLiteral("\n…\n[ПОКАЗАНЫ ПЕРВЫЕ %1 ИЗ %2 БАЙТ]").arg(head.size()).arg(size);
}

std::optional<FileStamp> StampOf(const QString& path)
{
    // A link's stamp would be that of a file elsewhere.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists())
        return std::nullopt;
    return FileStamp{path, info.size(), info.lastModified()};
}

} // namespace vorlink
