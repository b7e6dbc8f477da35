/*
 * Fills telegram stencils by scanning for '%' and trying each known key at that spot.
 * ReplaceStencilKey does one substitution and records where its value landed, as a start counted
 * from 1 and a length. BuildTlgText fills the file stencil from its key table and records the
 * title, cash and field sections. FillHeadlineStencil fills a headline stencil and records
 * nothing. In both scans a '%' is tried up to three times before the scan steps past it.
 */
#include "workstation/telegrams/stencils/tlgstencils.h"

#include "workstation/telegrams/services/tlgsql.h"

#include <functional>

namespace workstation {

namespace {

// Run and Blank become the run and blank flags of ReplaceStencilKey. Plain sets neither, so such a
// key only substitutes and records its own span.
enum class KeyMode { Plain, Run, Blank };

struct StencilKey {
    const char* key;
    std::function<QString(const TlgStencilValues&)> value;
    std::optional<TlgSection> section;
    KeyMode mode;
};

const std::vector<StencilKey>& fileStencilKeys()
{
    using V = const TlgStencilValues&;
    using S = TlgSection;
    // At each '%' the keys are tried in this order. A replacement moves the scan past the value,
    // so a later key that follows at once is filled in the same pass, and an earlier one on the
    // next try. A key with no section records into a scratch value.
    static const std::vector<StencilKey> keys{
        {"%category", [](V v) { return v.category; }, std::nullopt, KeyMode::Plain},
        {"%index", [](V v) { return v.index; }, std::nullopt, KeyMode::Plain},
        {"%cash_number", [](V v) { return v.cashNumber; }, S::Title, KeyMode::Run},
        {"%from_town", [](V v) { return v.fromTown; }, S::Title, KeyMode::Run},
        {"%from_index", [](V v) { return v.fromIndex; }, S::Title, KeyMode::Run},
        {"%out_number", [](V v) { return QString::number(v.outNumber); }, S::Title, KeyMode::Run},
        {"%words", [](V v) { return v.words; }, S::Title, KeyMode::Run},
        {"%day", [](V v) { return TwoDigits(v.day); }, S::Title, KeyMode::Run},
        {"%month", [](V v) { return TwoDigits(v.month); }, S::Title, KeyMode::Run},
        {"%hours", [](V v) { return v.hours; }, S::Title, KeyMode::Run},
        {"%minutes", [](V v) { return v.minutes; }, S::Title, KeyMode::Run},
        {"%headline", [](V v) { return v.headline; }, S::Title, KeyMode::Blank},
        {"%so", [](V v) { return v.so; }, S::So, KeyMode::Blank},
        {"%country", [](V v) { return v.country; }, std::nullopt, KeyMode::Blank},
        {"%town", [](V v) { return v.town; }, S::Town, KeyMode::Blank},
        {"%os", [](V v) { return v.os; }, S::Os, KeyMode::Blank},
        {"%province", [](V v) { return v.province; }, S::Prov, KeyMode::Blank},
        {"%district", [](V v) { return v.district; }, S::Distr, KeyMode::Blank},
        {"%address", [](V v) { return v.address; }, S::Addres, KeyMode::Blank},
        {"%res", [](V v) { return v.res; }, S::Res, KeyMode::Blank},
        {"%sign", [](V v) { return v.sign; }, S::Sign, KeyMode::Plain},
        {"%text", [](V v) { return MemoText(v.memoLines); }, S::Text, KeyMode::Plain},
    };
    return keys;
}

// A '%' still under the scan is tried this many times in all.
constexpr int kTriesPerPosition = 3;

} // namespace

// Run example: a first run key at p 10 sets start 11. A second at p 20 with a three-character
// value gives length 3 + 21 - 11 = 13, which covers characters 11 to 23. A start already at or
// past pos is left unchanged.
int ReplaceStencilKey(const QString& key, QString& text, int& p, const QString& value, int& start, int& length, bool run,
                      bool blank)
{
    if (QStringView(text).mid(p, key.size()) != key)
        return 0;
    const int after = p + int(key.size());
    // With town MOSCOW, "%town%os" becomes "MOSCOW %os". No blank is added for an empty value.
    const bool separate = !value.isEmpty() && blank && !run && after < text.size() && text[after] == QLatin1Char('%');
    const QString separator = separate ? QStringLiteral(" ") : QString();
    text = text.left(p) + value + separator + text.mid(after);
    const int pos = p + 1;
    if (run) {
        if (start < pos) {
            if (start == 0)
                start = pos;
            length = int(value.size()) + pos - start;
        }
    } else {
        start = pos;
        length = int(value.size());
    }
    // The caller resumes just past the value, so it does not scan the value for keys.
    p += int(value.size() + separator.size());
    return 1;
}

QString FillHeadlineStencil(const QString& stencil, const HeadlineStencilValues& v)
{
    const std::pair<const char*, QString> keys[] = {
        {"%from_town", v.fromTown}, {"%cash_number", v.cashNumber}, {"%words", v.words},
        {"%day", TwoDigits(v.day)}, {"%month", TwoDigits(v.month)}, {"%hours", v.hours},
        {"%minutes", v.minutes},
    };
    QString t = stencil;
    int p = 0;
    int tries = 0;
    while (p + 1 < t.size()) {
        if (t[p] == QLatin1Char('%')) {
            // A replacement does not move the scan here: it goes on through the value.
            for (const auto& [key, value] : keys) {
                int start = 0;
                int length = 0;
                int at = p;
                ReplaceStencilKey(QString::fromLatin1(key), t, at, value, start, length, false, false);
            }
        }
        // A '%' that matches no key costs three passes: tries goes 0, 1, 2, and the third pass
        // steps on and resets it.
        if (p >= t.size() || t[p] != QLatin1Char('%') || tries == kTriesPerPosition - 1) {
            ++p;
            tries = 0;
        } else {
            ++tries;
        }
    }
    return t;
}

QString MemoText(const QStringList& lines)
{
    // When every line is empty, last ends at -1 and the result is an empty string.
    int last = int(lines.size()) - 1;
    while (last >= 0 && lines[last].isEmpty())
        --last;
    return lines.mid(0, last + 1).join(QStringLiteral("\r\n"));
}

QStringList WrapMemoLines(const QStringList& lines)
{
    QStringList out;
    for (QString line : lines) {
        while (line.size() > kMemoLineWidth) {
            int cut = kMemoLineWidth;
            // The cut goes after the last blank in columns 2 to 69, and that blank ends the first
            // piece. A 75-character line whose only blank is at column 41 splits into 41 and 34
            // characters. The while loop checks the rest again.
            for (int c = kMemoLineWidth; c > 1; --c) {
                if (line[c - 1] == QLatin1Char(' ')) {
                    cut = c;
                    break;
                }
            }
            out << line.left(cut);
            line = line.mid(cut);
        }
        out << line;
    }
    return out;
}

BuiltTlgText BuildTlgText(const QString& stencil, const TlgStencilValues& values, TlgSections& sections)
{
    QString t = stencil;
    // Title is cleared so that the first run key starts it afresh. Cash is cleared only for an
    // international telegram.
    sections[TlgSection::Title] = {};
    if (values.international)
        sections[TlgSection::Cash] = {};
    int p = 0;
    int tries = 0;
    while (p + 1 < t.size()) {
        if (t[p] == QLatin1Char('%')) {
            for (const StencilKey& k : fileStencilKeys()) {
                TlgSectionPos unused;
                TlgSectionPos& sec = k.section ? sections[*k.section] : unused;
                const QString key = QString::fromLatin1(k.key);
                if (!ReplaceStencilKey(key, t, p, k.value(values), sec.pos, sec.len, k.mode == KeyMode::Run,
                                       k.mode == KeyMode::Blank))
                    continue;
                // The cash section is searched for inside the title span. Example: title start 11,
                // length 13, cash number found at offset 0 gives at 1, so Cash gets start 11 and
                // the cash number's length.
                if (key == QLatin1String("%cash_number") || key == QLatin1String("%headline")) {
                    const TlgSectionPos title = sections[TlgSection::Title];
                    const int at = int(t.mid(title.pos - 1, title.len).indexOf(values.cashNumber)) + 1;
                    sections[TlgSection::Cash] = {title.pos + at - 1, int(values.cashNumber.size())};
                }
            }
        }
        if (p >= t.size() || t[p] != QLatin1Char('%') || tries == kTriesPerPosition - 1) {
            ++p;
            tries = 0;
        } else {
            ++tries;
        }
    }
    BuiltTlgText built;
    // Sections are recorded before upper-casing, and the hex form is taken from the upper-case
    // text.
    built.text = t.toUpper();
    built.hex = ToSqlHexText(built.text);
    return built;
}

QString TwoDigits(int value)
{
    // 2 is a minimum width: 7 gives "07", 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace workstation
