/*
 * Builds the telegram the editor files: a header from category, net and index or schema, an
 * optional sender block, and the text with its marks filled in. All of it is encoded to code page
 * 1251 with the first unfit character recorded, then followed by the cipher block and signature in
 * cipher mode, or by extra line feeds after a closing dash otherwise.
 */
#include "link/shell/editor/editortelegram.h"

#include "link/channel/linetext.h"
#include "link/channel/telegramfiles.h"
#include "platform/codepage.h"
#include "platform/textencoding.h"

namespace vorlink {
namespace {

const QString kDefaultNet = QStringLiteral("01");

// Outside cipher mode a text ending in "-" gets its line feeds made up to five.
void padLineFeedsAfterDash(QByteArray& text)
{
    qsizetype start = text.size();
    int lineFeeds = 0;
    while (start > 0 && (text[start - 1] == '\r' || text[start - 1] == '\n')) {
        --start;
        if (text[start] == '\n')
            ++lineFeeds;
    }
    // A text of only line breaks, or without "-" before them, stays as it is; "x-\r\n" has one
    // line feed and gets four more.
    if (start == 0 || text[start - 1] != '-')
        return;
    while (lineFeeds < kLineFeedsAfterDash) {
        text += '\n';
        ++lineFeeds;
    }
}

} // namespace

QByteArray AnsiOfTyped(const QString& text, QString& unfit, qsizetype linesBefore)
{
    const platform::EncodedText encoded = platform::encodeText(text, platform::TextEncoding::Cp1251, false);
    // Only the first unfit character is kept: a call finding unfit already filled leaves it alone,
    // and a surrogate pair is quoted whole.
    if (!encoded.ok() && unfit.isEmpty())
        unfit = QStringLiteral("знак \"%1\" в строке %2 не имеет места в кодировке 1251")
                    .arg(text.mid(encoded.unfitAt, text.at(encoded.unfitAt).isHighSurrogate() ? 2 : 1))
                    .arg(linesBefore + encoded.unfitLine);
    return ToAnsiText(text);
}

QStringList memoLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    return textLines(text);
}

QString EditorHeader(const EditorFields& fields)
{
    QString header = fields.category;
    if (fields.net != kDefaultNet)
        header += fields.net + u' ';
    header += fields.indexVisible ? fields.index : fields.schema + u'=' + fields.schema;
    return header;
}

QString ReplaceEditorMarks(const QString& text, const EditorReplacements& replacements)
{
    QString result = text;
    qsizetype i = 0;
    // The last character is never looked at, so a mark there stays as typed.
    while (i < result.size() - 1) {
        const QChar c = result[i];
        QString inserted;
        if (c == u'$') {
            result.remove(i, 1);
            ++i; // the character now here is taken as it is
            continue;
        }
        if (c == u'[')
            inserted = QString::number(replacements.editNumber + 1);
        else if (c == u'{')
            inserted = replacements.dateDdMm;
        else if (c == u'}')
            inserted = replacements.clockHhnn;
        // An unknown character, or a mark whose value is empty, stays; after an insertion only its
        // first character is stepped over.
        if (inserted.isEmpty()) {
            ++i;
            continue;
        }
        result.replace(i, 1, inserted);
        ++i;
    }
    return result;
}

EditorTelegram BuildEditorTelegram(const EditorFields& fields, const EditorReplacements& replacements)
{
    EditorTelegram telegram;
    telegram.lines << EditorHeader(fields);
    if (fields.fromUse) {
        telegram.lines << QString() << QString() << QString();
        telegram.lines << fields.from + u' ' + fields.words + u' ' + fields.fromData;
        telegram.lines << QString();
    }
    telegram.lines << memoLines(fields.text);
    if (replacements.enabled)
        telegram.lines = ReplaceEditorMarks(telegram.lines.join(kCrLf), replacements).split(kCrLf);

    QString whole;
    for (const QString& line : std::as_const(telegram.lines))
        whole += line + kCrLf;
    telegram.text = AnsiOfTyped(whole, telegram.unfit);

    if (fields.cipherMode) {
        // The block is cut to kMaxFiledCipherBlock bytes and appended without the 1251 check.
        const QByteArray block = OemToAnsi(fields.cipherBlock.left(kMaxFiledCipherBlock));
        telegram.text += block;
        telegram.lines << platform::toUnicode(block, platform::CodePage::Cp1251);
        if (!fields.signature.isEmpty()) {
            // The signature's line number in the unfit text counts on from the lines before it,
            // the block included.
            telegram.text += AnsiOfTyped(fields.signature, telegram.unfit, telegram.lines.size() - 1);
            telegram.lines << fields.signature;
        }
    } else {
        padLineFeedsAfterDash(telegram.text);
    }
    return telegram;
}

} // namespace vorlink
