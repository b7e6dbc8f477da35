/*
 * Filters what the operator types into telegram fields down to what the line can carry. A
 * character is kept, upper-cased, only when both code pages map it and it is not one of the link
 * program's command signs. In a one-line field a line break or tab becomes a space.
 * TakeTlgFieldText filters one field, moves the cursor back past removed characters, and builds a
 * refusal message. KeepLineCarried runs it over every field of TlgEntryFields, treating the memo
 * as one multi-line text.
 */
#include "workstation/telegrams/entry/tlgfieldtext.h"

#include "platform/codepage.h"

#include <QStringList>

#include <algorithm>

namespace workstation {

namespace {

bool breaksLine(char32_t ch)
{
    return ch == u'\n' || ch == u'\r' || ch == u'\t' || ch == u'\v' || ch == u'\f' || ch == 0x2028 || ch == 0x2029;
}

// The link program reads these in a telegram's text as its own: "[" "{" "}" become
// the number, the date and the time, "<" ">" line breaks, "|" "#" "&" switches of
// the register that the centre drops.
bool steersLine(char32_t ch)
{
    return ch == u'[' || ch == u'{' || ch == u'}' || ch == u'<' || ch == u'>' || ch == u'|' || ch == u'#' || ch == u'&';
}

} // namespace

// A character passes only if it fits in 16 bits, maps to a nonzero byte in both code pages, and is
// not a command sign.
bool LineCarries(char32_t ch)
{
    // The form keeps code page 1251, the link program sends code page 866: what
    // has no place in both would reach the centre as '?'.
    return ch <= 0xFFFF && platform::unicodeToByte(char16_t(ch), platform::CodePage::Cp1251) > 0
        && platform::unicodeToByte(char16_t(ch), platform::CodePage::Cp866) > 0 && !steersLine(ch);
}

namespace {

void refuse(QStringList& refused, const QString& one)
{
    // Each refused character is listed once, however often it was typed.
    if (!refused.contains(one))
        refused << one;
}

} // namespace

TlgFieldText TakeTlgFieldText(const QString& text, int cursor, bool oneLine)
{
    TlgFieldText taken;
    taken.cursor = cursor;
    QStringList refused;
    QStringList steering;
    bool joined = false;
    for (qsizetype i = 0; i < text.size();) {
        // A valid surrogate pair is read as one character of width 2; a lone surrogate stays one
        // unit.
        const char32_t ch = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
            ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
            : char32_t(text.at(i).unicode());
        const qsizetype width = ch > 0xFFFF ? 2 : 1;
        const QString one = text.mid(i, width);
        if (oneLine && breaksLine(ch)) {
            joined = true;
            taken.text += u' ';
            // The break is replaced by a single space, so the cursor moves back only by the width
            // beyond one.
            if (i < cursor)
                taken.cursor -= int(width) - 1;
        } else if (LineCarries(ch)) {
            // A telegram goes in capitals, as typed keys give them.
            taken.text += one.toUpper();
        } else {
            refuse(steersLine(ch) ? steering : refused, one);
            // Only removed units before the cursor move it; the min covers a cursor that sits
            // inside a surrogate pair.
            if (i < cursor)
                taken.cursor -= int(std::min<qsizetype>(width, cursor - i));
        }
        i += width;
    }
    QStringList reasons;
    if (!refused.isEmpty())
        reasons << QStringLiteral("Не принято: «%1» — этих знаков линия не передает (кодовые страницы 1251 и 866)")
                       .arg(refused.join(QStringLiteral("», «")));
    if (!steering.isEmpty())
        reasons << QStringLiteral("Не принято: «%1» — эти знаки программа связи читает как команды линии")
                       .arg(steering.join(QStringLiteral("», «")));
    if (joined)
        reasons << QStringLiteral("Перевод строки и табуляция заменены пробелом: это поле в одну строку");
    taken.refusal = reasons.join(QStringLiteral("; "));
    return taken;
}

QString KeepLineCarried(TlgEntryFields& fields)
{
    QStringList reasons;
    const auto keep = [&reasons](QString& text, bool oneLine) {
        // The cursor is irrelevant here, so 0 is passed.
        const TlgFieldText taken = TakeTlgFieldText(text, 0, oneLine);
        // A refusal text repeated by several fields is reported once.
        if (!taken.refusal.isEmpty() && !reasons.contains(taken.refusal))
            reasons << taken.refusal;
        text = taken.text;
    };
    for (QString* text : {&fields.headline, &fields.grade, &fields.town, &fields.province, &fields.district, &fields.index,
                          &fields.os, &fields.address, &fields.dest, &fields.signature})
        keep(*text, true);
    // The memo lines are joined with '\n' so breaks survive the multi-line filter, and the list is
    // rebuilt only when something was removed.
    const QString memo = fields.memoLines.join(QLatin1Char('\n'));
    QString kept = memo;
    keep(kept, false);
    if (kept != memo)
        fields.memoLines = kept.split(QLatin1Char('\n'));
    return reasons.join(QStringLiteral("; "));
}

} // namespace workstation
