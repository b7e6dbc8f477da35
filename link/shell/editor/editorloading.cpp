#include "link/shell/editor/editorloading.h"

#include "link/channel/linetext.h"
#include "platform/codepage.h"

#include <QFile>
#include <QStringDecoder>

namespace vorlink {

EditorFile ReadEditorFile(const QString& path)
{
    using Status = EditorFile::Status;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(kMaxEditorFile + 1);
    if (bytes.size() > kMaxEditorFile)
        return {Status::TooLarge, {}};
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF")) {
        const auto encoding = QStringConverter::encodingForData(bytes);
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
        return {Status::Read, QString(decoder(bytes))};
    }
    if (LooksLikeOemText(bytes))
        return {Status::Read, platform::toUnicode(OemToAnsi(bytes), platform::CodePage::Cp1251)};
    return {Status::Read, platform::toUnicode(bytes, platform::CodePage::Cp1251)};
}

QString CutTelegramEnd(const QString& text)
{
    const qsizetype end = text.indexOf(kTelegramEnd);
    if (end < 0)
        return text;
    return text.left(end) + text.right(1);
}

QString CutTelegramFrame(const QString& text)
{
    QString result = text;
    const qsizetype start = result.indexOf(kTelegramStart);
    if (start >= 0)
        result.remove(0, start + kTelegramStart.size() + 1);
    return CutTelegramEnd(result);
}

QString ReceivedTextForEditor(const QString& memoText)
{
    const qsizetype lineEnd = memoText.indexOf(u'\n');
    return CutTelegramEnd(lineEnd < 0 ? QString() : memoText.mid(lineEnd + 1));
}

std::optional<QByteArray> ReadCipherFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kCipherReadLimit);
    if (bytes.isEmpty() || bytes.size() >= kMaxCipherFile)
        return QByteArray();
    return bytes;
}

} // namespace vorlink
