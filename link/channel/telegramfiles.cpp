#include "link/channel/telegramfiles.h"

#include "link/channel/linetext.h"
#include "link/core/settings/settingsfile.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vorlink {
namespace {

const QByteArray kStartMarker = platform::fromUnicode(QStringLiteral("ЗЦЗЦ "), platform::CodePage::Cp866);
const QString kRcv = QStringLiteral(".rcv");
const QString kRawSuffix = QStringLiteral("tlg");
const QString kTlg = QStringLiteral(".tlg");
const QByteArray kUtf16Bom("\xFF\xFE", 2);
const QString kLineEnd = QStringLiteral("\r\n");

// What a list of lines saved as Unicode reads back: UTF-16 with its mark, else 1251.
QString listFileText(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf16Bom)) {
        const QByteArray body = bytes.mid(kUtf16Bom.size());
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    }
    return platform::toUnicode(bytes, platform::CodePage::Cp1251);
}

QString readTextFile(const QString& path, bool& ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    return ok ? listFileText(file.readAll()) : QString();
}

QString listText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + kLineEnd;
    return text;
}

// Saves the lines as UTF-16 with a byte-order mark, replacing the file whole.
bool saveUnicode(const QString& path, const QStringList& lines)
{
    const QString text = listText(lines);
    QByteArray bytes = kUtf16Bom;
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool writeAll(QFile& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size() && file.flush();
}

// Moves from to to; where to exists already, from is appended to it, so no rename replaces a file.
bool moveOrAppend(const QString& from, const QString& to)
{
    if (!QFileInfo::exists(to))
        return QFile::rename(from, to);
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    source.close();
    return TelegramFiles::AppendToFile(to, bytes) && QFile::remove(from);
}

} // namespace

bool TelegramFiles::AppendToFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && writeAll(file, bytes);
}

QString TelegramFiles::MakeUniqueName(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    for (int n = 0;; ++n) {
        const QString candidate = path + u'.' + QString::number(n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString RawCopyPath(const QString& path)
{
    return path + kRawSuffix;
}

bool IsRawCopyName(const QString& name)
{
    return name.endsWith(kRawSuffix, Qt::CaseInsensitive);
}

QString SentMarkerName(const QString& name, const QString& extension)
{
    return u'.' + name + extension;
}

bool IsSentMarkerName(const QString& name)
{
    constexpr qsizetype kCounterDigits = 3;
    if (name.size() < 2 || name[0] != u'.' || name[1] < u'0' || name[1] > u'9')
        return false;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = name.mid(dot + 1);
    if (dot < 2 || extension.size() != kCounterDigits)
        return false;
    if (extension == QStringLiteral("SSS"))
        return true;
    return std::all_of(extension.begin(), extension.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool MoveSentMarker(const QString& outgoingFolder, const QString& day, const QString& marker, QString& target)
{
    const QString dayFolder = outgoingFolder + day + u'/';
    target = dayFolder + marker.mid(1);
    const QString from = outgoingFolder + marker;
    if (platform::renameNoReplace(from, target))
        return true;
    return QDir().mkpath(dayFolder) && platform::renameNoReplace(from, target);
}

QString TelegramFiles::FolderPath(const QString& stored)
{
    QString path = settingsPath(QDir::currentPath(), stored);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString TelegramFiles::CheckFolder(const QString& folder, const QString& purpose)
{
    const QString path = FolderPath(folder);
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return {};
    return QStringLiteral("Folder not found: ") + path + purpose;
}

QString TelegramFiles::ReceivedBase(const QString& base) const
{
    const auto taken = [](const QString& name) { return QFileInfo::exists(name) || QFileInfo::exists(name + kRcv); };
    if (m_config.outputInAppendMode || !taken(base))
        return base;
    for (int n = 0;; ++n) {
        const QString candidate = base + u'.' + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}

QByteArray TelegramFiles::withoutMarkers(const QByteArray& text) const
{
    if (m_config.saveRegisterInTlg)
        return text;
    QByteArray stripped;
    CopyWithoutShiftMarkers(stripped, text, kMaxStoredText);
    return stripped;
}

bool TelegramFiles::WriteReceived(const QString& path, const QByteArray& text, bool reformat) const
{
    QByteArray t = kStartMarker + withoutMarkers(text);
    if (reformat && t.size() < kMaxReformatText)
        t = ReformatReceivedTelegram(t);
    const bool append = m_config.outputInAppendMode && QFileInfo::exists(path);
    if (m_config.saveTlgAnsi) {
        QFile file(path);
        const QIODevice::OpenMode mode = append ? QIODevice::Append : QIODevice::NewOnly;
        return file.open(QIODevice::WriteOnly | mode) && writeAll(file, OemToAnsi(t).left(kMaxStoredText));
    }
    QStringList lines;
    if (append) {
        bool ok = false;
        lines = textLines(readTextFile(path, ok));
        if (!ok)
            return false;
    }
    lines += textLines(OemToWide(t, false));
    return saveUnicode(path, lines);
}

bool TelegramFiles::JoinReceipt(const QString& base, const QByteArray& receipt, QStringList& lines) const
{
    const QByteArray text = withoutMarkers(receipt);
    const QString rcv = base + kRcv;
    bool ok = false;
    if (m_config.saveTlgAnsi) {
        {
            QFile file(rcv);
            // An empty receipt is written as well as any other.
            if (!file.exists() || !file.open(QIODevice::WriteOnly | QIODevice::Append) || !writeAll(file, OemToAnsi(text)))
                return false;
        }
        lines = textLines(readTextFile(rcv, ok));
        if (!ok || !moveOrAppend(rcv, base))
            return false;
    } else {
        QString previous;
        if (m_config.outputInAppendMode && QFileInfo::exists(base)) {
            previous = readTextFile(base, ok);
            if (!ok)
                return false;
        }
        const QString received = readTextFile(rcv, ok);
        if (!ok)
            return false;
        lines = textLines(previous + received + OemToWide(text, false));
        if (!saveUnicode(base, lines) || !QFile::remove(rcv))
            return false;
    }
    const QString raw = RawCopyPath(rcv);
    if (QFileInfo::exists(raw))
        moveOrAppend(raw, base + kTlg);
    return true;
}

bool ReadQueuedTelegram(const QString& path, bool ansi, QByteArray& oemText)
{
    oemText.clear();
    if (ansi) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.read(kQueuedReadLimit);
        const auto byteAt = [&bytes](qsizetype i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : -1; };
        // A Unicode text (its byte-order mark) is no 8-bit telegram.
        if (bytes.isEmpty() || bytes.size() >= kMaxQueuedText || byteAt(0) == 0xFF || byteAt(1) == 0xFE)
            return false;
        oemText = AnsiToOem(bytes);
        return true;
    }
    // Fewer than 5000 characters are taken, and a line list never reads shorter than
    // its file's characters: a file of more bytes than that many UTF-16 characters
    // is refused unread, however large.
    constexpr qint64 kQueuedUnicodeReadLimit = 2 * kMaxQueuedText + 2;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(kQueuedUnicodeReadLimit + 1);
    if (bytes.size() > kQueuedUnicodeReadLimit)
        return false;
    oemText = WideToOem(listText(textLines(listFileText(bytes))), false);
    if (oemText.isEmpty() || oemText.size() >= kMaxQueuedText) {
        oemText.clear();
        return false;
    }
    return true;
}

QStringList textLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = ++i;
            continue;
        }
        ++i;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

} // namespace vorlink
