#include "link/channel/telegramfiles.h"

#include "link/channel/linetext.h"
#include "link/core/settings/settingsfile.h"
#include "platform/codepage.h"
#include "platform/crashpoint.h"
#include "platform/files.h"
#include "platform/replacingfile.h"
#include "platform/textencoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlink {
namespace {

const QByteArray kStartMarker = platform::fromUnicode(QStringLiteral("ЗЦЗЦ "), platform::CodePage::Cp866);
const QString kRawSuffix = QStringLiteral("tlg");
const QString kTlg = QStringLiteral(".tlg");
const QByteArray kUtf16Bom("\xFF\xFE", 2);
const QString kLineEnd = QStringLiteral("\r\n");
const QString kLineMarkerExtension = QStringLiteral(".line");

// What a list of lines saved as Unicode reads back: UTF-16 with its mark, else 1251.
QString decodedText(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf16Bom)) {
        const QByteArray body = bytes.mid(kUtf16Bom.size());
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    }
    return platform::toUnicode(bytes, platform::CodePage::Cp1251);
}

// A received file or its copy, with the telegrams repeated into it; what is larger
// (or no regular file: a link, a FIFO) is none of the program's files.
constexpr qint64 kMaxReceivedFile = qint64(64) << 20;

bool readBytes(const QString& path, QByteArray& bytes, QString& failure)
{
    platform::SmallFileRead read = platform::readSmallFile(path, kMaxReceivedFile);
    if (read.missing)
        read.refusal = {platform::FileRefusal::SystemError, ENOENT};
    if (read.refusal) {
        failure = read.refusal.russianText();
        return false;
    }
    bytes = read.content.bytes();
    return true;
}

QString readTextFile(const QString& path, bool& ok)
{
    QString failure;
    QByteArray bytes;
    ok = readBytes(path, bytes, failure);
    return ok ? decodedText(bytes) : QString();
}

QString listText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + kLineEnd;
    return text;
}

// The lines as UTF-16 with a byte-order mark.
QByteArray unicodeBytes(const QStringList& lines)
{
    const QString text = listText(lines);
    QByteArray bytes = kUtf16Bom;
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// A file of a day folder by way of that folder entered now: a link put under the
// folder's name, before or during the write, is refused and never written through.
struct DayFile {
    platform::EnteredFolder folder;
    QString at; // the path for the system's calls while folder lives
    bool ok() const { return folder.ok(); }
    QString refusal() const { return folder.refusal().russianText(); }
};

DayFile enterDayFile(const QString& path)
{
    const QFileInfo info(path);
    DayFile file{platform::EnteredFolder(info.path(), platform::EnteredFolder::Missing::Refuse), {}};
    if (file.ok())
        file.at = file.folder.pathOf(info.fileName());
    return file;
}

bool writeWhole(const QString& path, const QByteArray& bytes, platform::FileReplace replace, platform::SyncBatch& batch,
                QString& failure)
{
    const DayFile file = enterDayFile(path);
    if (!file.ok()) {
        failure = file.refusal();
        return false;
    }
    // The batch syncs later, by the name the user sees.
    platform::SyncBatch byFolder;
    const platform::Outcome written = platform::replaceFile(file.at, bytes, 0644, replace, &byFolder);
    if (!written)
        failure = written.reason();
    else
        batch.addFile(path);
    return written.ok();
}

bool removeDayFile(const QString& path)
{
    const DayFile file = enterDayFile(path);
    return file.ok() && ::unlink(QFile::encodeName(file.at).constData()) == 0;
}

bool writeAll(QFile& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size() && file.flush();
}

// An append whose file already ends with the appended bytes was made before a
// crash stopped the removal of its source.
bool alreadyAppended(const QString& to, const QByteArray& added, bool unicode)
{
    QByteArray bytes;
    QString failure;
    if (added.isEmpty() || !readBytes(to, bytes, failure))
        return false;
    if (!unicode)
        return bytes.endsWith(added);
    const QString text = decodedText(added);
    return !text.isEmpty() && decodedText(bytes).endsWith(text);
}

} // namespace

// Moves from to to; where to exists already, from is appended to it (as text
// when the files are Unicode), so no rename replaces a file.
bool TelegramFiles::moveOrAppend(const QString& from, const QString& to, bool unicode, QString& failure)
{
    const DayFile source = enterDayFile(from);
    const DayFile target = enterDayFile(to);
    if (!source.ok() || !target.ok()) {
        failure = source.ok() ? target.refusal() : source.refusal();
        return false;
    }
    if (const platform::RenameOutcome renamed = platform::renameNoReplace(source.at, target.at); !renamed.targetExists()) {
        if (!renamed) {
            failure = renamed.reason();
            return false;
        }
        m_unsynced.addFile(to);
        return true;
    }
    QByteArray before, added;
    if (!readBytes(to, before, failure) || !readBytes(from, added, failure))
        return false;
    const QByteArray whole = unicode ? unicodeBytes(textLines(decodedText(before) + decodedText(added))) : before + added;
    if (!writeWhole(to, whole, platform::FileReplace::Replace, m_unsynced, failure))
        return false;
    ::unlink(QFile::encodeName(source.at).constData());
    return true;
}

// Bytes added at the end of a file no one takes for a telegram yet; a failure
// cuts the file back to what it was, which needs no room on the disk.
bool TelegramFiles::appendInPlace(const QString& path, const QByteArray& bytes, bool truncate, QString& failure)
{
    // Never through a link or into a FIFO someone put in the file's or its folder's place.
    const DayFile day = enterDayFile(path);
    if (!day.ok()) {
        failure = day.refusal();
        return false;
    }
    const platform::RegularFile file = platform::openRegularFileForWriting(day.at, truncate ? O_TRUNC : O_APPEND, 0644);
    if (!file.ok()) {
        failure = file.refusal.russianText();
        return false;
    }
    const int fd = file.fd.get();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = platform::systemErrorText(n == 0 ? ENOSPC : errno);
            if (file.missing || truncate)
                ::unlink(QFile::encodeName(day.at).constData());
            else
                std::ignore = ::ftruncate(fd, file.size);
            return false;
        }
        done += n;
    }
    m_unsynced.addFile(path);
    return true;
}

void TelegramFiles::finishRawCopy(const QString& base)
{
    const QString raw = RawCopyPath(base + kReceivingExtension);
    if (!platform::entryExists(raw))
        return;
    // Appended before a crash stopped the removal of its source: only removed.
    QByteArray rawText;
    QString failure;
    if (readBytes(raw, rawText, failure) && alreadyAppended(base + kTlg, rawText, false))
        removeDayFile(raw);
    else
        moveOrAppend(raw, base + kTlg, false, failure);
}

bool TelegramFiles::AppendToFile(const QString& path, const QByteArray& bytes)
{
    // A FIFO chosen would hold the window, a link would grow a file elsewhere.
    const platform::RegularFile file = platform::openRegularFileForWriting(path, O_APPEND, 0644);
    QFile out;
    return file.ok() && out.open(file.fd.get(), QIODevice::WriteOnly | QIODevice::Append, QFileDevice::DontCloseHandle)
        && writeAll(out, bytes);
}

QString TelegramFiles::MakeUniqueName(const QString& path)
{
    if (!platform::entryExists(path))
        return path;
    for (int n = 0;; ++n) {
        const QString candidate = path + u'.' + QString::number(n);
        if (!platform::entryExists(candidate))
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

bool IsQueuedTelegramName(const QString& name)
{
    constexpr qsizetype kNameLength = 8;
    constexpr qsizetype kKindAt = 4;
    if (name.size() != kNameLength || name.contains(u'.'))
        return false;
    const QChar kind = name[kKindAt].toLower();
    return kind == u'q' || kind == u'u';
}

bool IsSentMarkerName(const QString& name)
{
    constexpr qsizetype kCounterDigits = 3;
    if (name.size() < 2 || name[0] != u'.')
        return false;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = name.mid(dot + 1);
    if (dot < 2 || extension.size() != kCounterDigits || !IsQueuedTelegramName(name.mid(1, dot - 1)))
        return false;
    if (extension == QStringLiteral("SSS"))
        return true;
    return std::all_of(extension.begin(), extension.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString LineMarkerName(const QString& name, int number)
{
    const QString counter = number < 0 ? QStringLiteral("SSS") : QStringLiteral("%1").arg(number, 3, 10, QChar(u'0'));
    return u'.' + name + kLineMarkerExtension + counter;
}

bool ParseLineMarker(const QString& marker, QString& name, int& number)
{
    constexpr qsizetype kCounterDigits = 3;
    const qsizetype at = marker.lastIndexOf(kLineMarkerExtension);
    if (!marker.startsWith(u'.') || at < 2 || marker.size() != at + kLineMarkerExtension.size() + kCounterDigits)
        return false;
    const QString counter = marker.right(kCounterDigits);
    const bool isNumber = std::all_of(counter.begin(), counter.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!isNumber && counter != QStringLiteral("SSS"))
        return false;
    if (!IsQueuedTelegramName(marker.mid(1, at - 1)))
        return false;
    name = marker.mid(1, at - 1);
    number = isNumber ? counter.toInt() : -1;
    return true;
}

bool IsOwnMarker(const QString& folder, const QString& marker)
{
    return platform::markerMarkAt(folder + marker) == platform::MarkerMark::Carried;
}

platform::RenameOutcome MoveSentMarker(const QString& outgoingFolder, const QString& day, const QString& marker, QString& target)
{
    const QString dayFolder = outgoingFolder + day + u'/';
    target = dayFolder + marker.mid(1);
    return MoveIntoDayFolder(outgoingFolder + marker, dayFolder, marker.mid(1));
}

platform::RenameOutcome MoveIntoDayFolder(const QString& from, const QString& dayFolder, const QString& name)
{
    const platform::EnteredFolder entered(dayFolder, platform::EnteredFolder::Missing::Make);
    if (entered.ok())
        return platform::renameNoReplace(from, entered.pathOf(name));
    const platform::Refusal& refusal = entered.refusal();
    return {refusal.kind == platform::FileRefusal::SystemError ? refusal.errorNumber
                : refusal.kind == platform::FileRefusal::Link  ? ELOOP
                                                               : ENOTDIR};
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
    // A link, FIFO or folder under one of the telegram's names, or a file far
    // larger than any of ours, is someone else's: the telegram takes another name,
    // even where repeats are appended.
    const auto blocked = [](const QString& name) {
        const QString receiving = name + kReceivingExtension;
        for (const QString& used : {name, receiving, RawCopyPath(receiving), RawCopyPath(name), name + kTlg}) {
            const QFileInfo info(used);
            if (info.isSymLink() || (info.exists() && !info.isFile()) || info.size() > kMaxReceivedFile)
                return true;
        }
        return false;
    };
    const auto taken = [&blocked](const QString& name) {
        return platform::entryExists(name) || platform::entryExists(name + kReceivingExtension) || blocked(name);
    };
    if ((m_config.outputInAppendMode && !blocked(base)) || !taken(base))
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

bool TelegramFiles::AppendRawCopy(const QString& filePath, const QByteArray& text, qint64& sizeBefore, QString& failure)
{
    const QString path = RawCopyPath(filePath);
    const bool fresh = !platform::entryExists(filePath);
    const QFileInfo copy(path);
    sizeBefore = !fresh && copy.isFile() && !copy.isSymLink() ? copy.size() : -1;
    return appendInPlace(path, text, fresh, failure);
}

void TelegramFiles::UndoRawAppend(const QString& path, qint64 sizeBefore)
{
    // Only the copy itself: whatever took its place since is left alone.
    const QFileInfo copy(path);
    if (copy.isSymLink() || !copy.isFile())
        return;
    if (sizeBefore < 0) {
        removeDayFile(path);
        return;
    }
    const DayFile day = enterDayFile(path);
    if (!day.ok())
        return;
    const platform::RegularFile file = platform::openRegularFileForWriting(day.at, 0, 0644);
    if (file.ok())
        std::ignore = ::ftruncate(file.fd.get(), sizeBefore);
}

bool TelegramFiles::WriteReceived(const QString& path, const QByteArray& text, bool reformat, QString& failure)
{
    QByteArray t = kStartMarker + withoutMarkers(text);
    if (reformat && t.size() < kMaxReformatText)
        t = ReformatReceivedTelegram(t);
    const bool append = m_config.outputInAppendMode && platform::entryExists(path);
    QByteArray before;
    if (append && !readBytes(path, before, failure))
        return false;
    QByteArray content;
    if (m_config.saveTlgAnsi) {
        content = before + OemToAnsi(t).left(kMaxStoredText);
    } else {
        QStringList lines = textLines(decodedText(before));
        lines += textLines(OemToWide(t, false));
        content = unicodeBytes(lines);
    }
    return writeWhole(path, content, append ? platform::FileReplace::Replace : platform::FileReplace::Never, m_unsynced, failure);
}

bool TelegramFiles::JoinReceipt(const QString& base, const QByteArray& receipt, QStringList& lines, QString& failure)
{
    const QString rcv = base + kReceivingExtension;
    QByteArray received;
    if (!readBytes(rcv, received, failure))
        return false;
    // The receipt joins the ".rcv" first, so the file that takes the final name
    // is whole; an empty receipt is joined as well as any other.
    const QByteArray text = withoutMarkers(receipt);
    const QString wide = OemToWide(text, false);
    // The ".rcv" ends with a line end, so the receipt's lines follow its own.
    const QByteArray added = m_config.saveTlgAnsi ? OemToAnsi(text) : unicodeBytes(textLines(wide)).mid(kUtf16Bom.size());
    // A telegram's text never holds its end marker, with which every receipt
    // starts: a ".rcv" that ends with the receipt has it joined already.
    const bool joinedBefore = received.endsWith(added);
    if (!text.isEmpty() && !joinedBefore && !appendInPlace(rcv, added, false, failure))
        return false;
    platform::crashPoint("receipt-joined");
    // The raw copy takes its place first: a ".rcv" left by a crash is finished
    // at the next start, a raw copy without it would never be.
    const QString raw = RawCopyPath(rcv);
    QString rawFailure;
    if (platform::entryExists(raw))
        moveOrAppend(raw, base + kTlg, false, rawFailure);
    if (!moveOrAppend(rcv, base, !m_config.saveTlgAnsi, failure))
        return false;
    if (m_config.saveTlgAnsi) {
        lines = textLines(decodedText(joinedBefore ? received : received + added));
    } else {
        bool ok = false;
        lines = textLines(readTextFile(base, ok));
    }
    return true;
}

bool TelegramFiles::FinishReceived(const QString& base, QString& failure)
{
    const QString rcv = base + kReceivingExtension;
    QByteArray received;
    if (!readBytes(rcv, received, failure))
        return false;
    if (platform::entryExists(base) && alreadyAppended(base, received, !m_config.saveTlgAnsi)) {
        if (!removeDayFile(rcv)) {
            failure = platform::systemErrorText(errno);
            return false;
        }
        finishRawCopy(base);
        return true;
    }
    // A crash may have come between the raw copy's append and its removal.
    finishRawCopy(base);
    QStringList lines;
    return JoinReceipt(base, QByteArray(), lines, failure);
}

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16BigEndianBom("\xFE\xFF");

// A queued text saved with a byte-order mark of UTF-8 or big-endian UTF-16 (an
// editor's "Unicode" choices) read as what the mark says, whole or not at all: a
// broken sequence is refused, never sent as the characters a code page makes of
// its bytes.
std::optional<QString> markedUnicodeText(const QByteArray& bytes, QString& why)
{
    const platform::DecodedText decoded = platform::decodeText(bytes, platform::TextEncoding::Utf8);
    if (!decoded.ok()) {
        why = QStringLiteral("в строке %1 (смещение %2) не текст %3")
                  .arg(decoded.badLine)
                  .arg(decoded.badOffset)
                  .arg(platform::encodingName(decoded.encoding));
        return std::nullopt;
    }
    return decoded.text;
}

// The line carries code page 866 (and its own letters in the Unicode mode): a
// character that has no place there would go as '?' or a blank while the file
// filed as sent holds the character. The first such, named with its line, or
// nothing where every character goes as it is.
QString unfitForLine(const QString& character, qsizetype line)
{
    return QStringLiteral("знак \"%1\" в строке %2 не имеет места в кодировке 866").arg(character).arg(line);
}

std::optional<QString> ansiUnfitForLine(const QByteArray& ansiText, const QByteArray& oemText)
{
    for (qsizetype i = 0; i < ansiText.size(); ++i) {
        if (oemText[i] != kUnmappable || ansiText[i] == kUnmappable)
            continue;
        const char16_t character = platform::byteToUnicode(static_cast<unsigned char>(ansiText[i]), platform::CodePage::Cp1251);
        // A byte code page 1251 leaves undefined is named as the byte (\xHH in the journal).
        return unfitForLine(character != 0 ? QString(QChar(character)) : platform::fileNameText(ansiText.mid(i, 1)),
                            ansiText.left(i).count('\n') + 1);
    }
    return std::nullopt;
}

std::optional<QString> unicodeUnfitForLine(const QString& text)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++line;
        if (c == u'\r' || c == u'\n' || c == u' ' || WideToOem(QStringView(&c, 1), false) != " ")
            continue;
        return unfitForLine(text.mid(i, c.isHighSurrogate() ? 2 : 1), line);
    }
    return std::nullopt;
}

bool markedUtf8OrBigEndian(const QByteArray& bytes)
{
    return bytes.startsWith(kUtf8Bom) || bytes.startsWith(kUtf16BigEndianBom);
}

} // namespace

bool ReadQueuedTelegram(const QString& path, bool ansi, QByteArray& oemText, platform::Refusal* refused, QString* why,
                        QByteArray* raw)
{
    oemText.clear();
    const auto refuse = [&](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    // Fewer than 5000 characters are taken, and no character of a text the line
    // carries takes more than three bytes (UTF-8) in its file: a file larger than
    // that is refused unread, however large, and an 8-bit one reads no further
    // than its head shows it too long.
    constexpr qint64 kQueuedUnicodeReadLimit = 3 * kMaxQueuedText + 3;
    const qint64 limit = ansi ? std::max(kQueuedReadLimit, kQueuedUnicodeReadLimit) : kQueuedUnicodeReadLimit;
    const platform::SmallFileRead read = platform::readSmallFile(path, limit + 1, platform::Oversize::ReadHead);
    if (refused)
        *refused = read.refusal;
    if (!read.ok() || read.missing)
        return false;
    // The size is told before any decoding: a head cut at the limit would be
    // refused for the character cut in half there.
    if (read.content.bytes().size() > limit) {
        const platform::Refusal tooLarge{platform::FileRefusal::TooLarge, 0, limit};
        if (refused)
            *refused = tooLarge;
        return refuse(tooLarge.russianText());
    }
    if (raw)
        *raw = read.content.bytes();
    return DecodeQueuedTelegram(read.content.bytes(), ansi, oemText, why);
}

bool DecodeQueuedTelegram(QByteArray bytes, bool ansi, QByteArray& oemText, QString* why)
{
    oemText.clear();
    QString reason;
    const auto refuse = [&](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const QString tooLong = QStringLiteral("текст не короче %1 знаков").arg(kMaxQueuedText);
    if (ansi) {
        const auto byteAt = [&bytes](qsizetype i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : -1; };
        // A UTF-16 text (its byte-order mark) is no 8-bit telegram.
        if (bytes.isEmpty() || byteAt(0) == 0xFF || byteAt(1) == 0xFE || bytes.startsWith(kUtf16BigEndianBom))
            return false;
        if (bytes.startsWith(kUtf8Bom)) {
            const std::optional<QString> text = markedUnicodeText(bytes, reason);
            if (!text)
                return refuse(reason);
            // As the same text saved in code page 1251 would go: a character it has no place for is refused by name.
            const platform::EncodedText encoded = platform::encodeText(*text, platform::TextEncoding::Cp1251, false);
            if (!encoded.ok())
                return refuse(QStringLiteral("знак \"%1\" в строке %2 не имеет места в кодировке 1251")
                                  .arg(text->mid(encoded.unfitAt, text->at(encoded.unfitAt).isHighSurrogate() ? 2 : 1))
                                  .arg(encoded.unfitLine));
            bytes = encoded.bytes;
        }
        if (bytes.size() >= kMaxQueuedText)
            return refuse(tooLong);
        if (bytes.isEmpty())
            return false;
        const QByteArray oem = AnsiToOem(bytes);
        if (const std::optional<QString> unfit = ansiUnfitForLine(bytes, oem))
            return refuse(*unfit);
        oemText = oem;
        return true;
    }
    QString text;
    if (markedUtf8OrBigEndian(bytes)) {
        const std::optional<QString> marked = markedUnicodeText(bytes, reason);
        if (!marked)
            return refuse(reason);
        text = *marked;
    } else {
        text = decodedText(bytes);
    }
    if (const std::optional<QString> unfit = unicodeUnfitForLine(text))
        return refuse(*unfit);
    oemText = WideToOem(listText(textLines(text)), false);
    if (oemText.isEmpty() || oemText.size() >= kMaxQueuedText) {
        const bool overLong = !oemText.isEmpty();
        oemText.clear();
        return overLong ? refuse(tooLong) : false;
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
