/*
 * Decides from the editor's three texts and its index whether sending is allowed and how many
 * words they hold, and builds the date field and the split of an overlong line.
 */
#include "link/shell/editor/editorstate.h"

#include "link/channel/bytetext.h"
#include "link/channel/linewordcount.h"
#include "link/shell/editor/editortelegram.h"

namespace vorlink {
namespace {

// A memo's text with its lines joined by CR LF, as its length is counted.
qsizetype memoLength(const QString& text)
{
    // Each lone LF counts as CR LF: "a\nb" and "a\r\nb" both give 4.
    return text.size() + text.count(u'\n') - text.count(QStringLiteral("\r\n"));
}

} // namespace

bool IndexHasSixDigits(const QString& index)
{
    return CountLeadingDigits(index.toLatin1()) == kIndexDigits;
}

EditorState EditorStateOf(const EditorTexts& texts, const QString& category, const QString& index)
{
    qsizetype lines = 0;
    qsizetype characters = 0;
    for (const QString* text : {&texts.text, &texts.cipherView, &texts.signature}) {
        lines += memoLines(*text).size();
        characters += memoLength(*text);
    }
    EditorState state;
    // Lines and lengths are summed over text, cipher view and signature; e.g. 16 characters in
    // all, or an index with five leading digits, keeps sending off.
    state.sendEnabled
        = lines >= 1 && characters >= kMinEditorCharacters && characters <= kMaxEditorCharacters && IndexHasSixDigits(index);
    if (!category.contains(u'К'))
        state.wordCount = CountWordsWide(texts.text) + CountWordsWide(texts.cipherView) + CountWordsWide(texts.signature);
    return state;
}

QString EditorDateField(const QString& dateDdMm, const QString& clockHhnn)
{
    return dateDdMm + u' ' + clockHhnn + u'=';
}

std::optional<QStringList> WrapEditorLine(const QString& line)
{
    if (line.size() <= kEditorLineWidth)
        return std::nullopt;
    // The last blank anywhere in the line is taken, so the kept part can still be longer than 63;
    // blanks just before it are stripped.
    const qsizetype blank = line.lastIndexOf(u' ');
    if (blank < 0)
        return QStringList{line.left(kEditorLineWidth), line.mid(kEditorLineWidth)};
    QString kept = line.left(blank);
    while (kept.endsWith(u' '))
        kept.chop(1);
    return QStringList{kept, line.mid(blank + 1)};
}

} // namespace vorlink
