/*
 * Reads files into the editor or its cipher block, choosing the text encoding from byte-order
 * marks or the look of the bytes, and cuts a telegram's start and end markers off its text.
 */
#include "link/shell/editor/editorloading.h"

#include "link/channel/linetext.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <QStringDecoder>

#include <cerrno>

namespace vorlink {

EditorFile ReadEditorFile(const QString& path)
{
    using Status = EditorFile::Status;
    const platform::SmallFileRead read = platform::readSmallFile(path, kMaxEditorFile);
    // Size is tested before the general failure, so an oversized file gets its own status.
    if (read.refusal.kind == platform::FileRefusal::TooLarge)
        return {Status::TooLarge, {}, read.refusal.russianText()};
    if (!read.ok() || read.missing)
        return {Status::Unreadable, {}, read.missing ? platform::systemErrorText(ENOENT) : read.refusal.russianText()};
    const QByteArray& bytes = read.content.bytes();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF")) {
        const auto encoding = QStringConverter::encodingForData(bytes);
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
        return {Status::Read, QString(decoder(bytes)), {}};
    }
    // Code page 866 text is first converted to 1251 and then decoded as 1251 like any other 8-bit
    // file.
    if (LooksLikeOemText(bytes))
        return {Status::Read, platform::toUnicode(OemToAnsi(bytes), platform::CodePage::Cp1251), {}};
    return {Status::Read, platform::toUnicode(bytes, platform::CodePage::Cp1251), {}};
}

QString CutTelegramEnd(const QString& text)
{
    const qsizetype end = text.indexOf(kTelegramEnd);
    if (end < 0)
        return text;
    // The marker and all after it go except the text's last character: "ABC" + "НННН  " + "...Z"
    // gives "ABCZ".
    return text.left(end) + text.right(1);
}

QString CutTelegramFrame(const QString& text)
{
    QString result = text;
    const qsizetype start = result.indexOf(kTelegramStart);
    // The one character right after the start marker goes with it; a text without the marker keeps
    // its head.
    if (start >= 0)
        result.remove(0, start + kTelegramStart.size() + 1);
    return CutTelegramEnd(result);
}

QString ReceivedTextForEditor(const QString& memoText)
{
    const qsizetype lineEnd = memoText.indexOf(u'\n');
    // A text with no line feed holds only its first line and so gives an empty text.
    return CutTelegramEnd(lineEnd < 0 ? QString() : memoText.mid(lineEnd + 1));
}

std::optional<QByteArray> ReadCipherFile(const QString& path, QString& refusal)
{
    const platform::SmallFileRead read = platform::readSmallFile(path, kCipherReadLimit, platform::Oversize::ReadHead);
    if (!read.ok() || read.missing) {
        refusal = read.missing ? platform::systemErrorText(ENOENT) : read.refusal.russianText();
        return std::nullopt;
    }
    const QByteArray& bytes = read.content.bytes();
    if (bytes.isEmpty() || bytes.size() >= kMaxCipherFile)
        return QByteArray();
    return bytes;
}

} // namespace vorlink
