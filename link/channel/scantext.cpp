/*
 * Parses fixed-format telegram headers and service messages. ScanText walks the format and the
 * text side by side, matching literals and blanks. For each field it takes the next ScanOut, reads
 * the characters fieldAccepts allows for the field's letter, and stores them as text or, for d, as
 * an int. A failure at any point returns the count stored so far, and the earlier outputs stay
 * written.
 */
#include "link/channel/scantext.h"

#include <limits>

namespace vorlink {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlankLike(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Unknown letters accept nothing, and ScanText rejects them before reading.
bool fieldAccepts(char letter, char c)
{
    switch (letter) {
    case 'A':
        return IsTelegramLetter(static_cast<unsigned char>(c));
    case 'D':
    case 'd':
        return isDigit(c);
    case 's':
        return c != '\0' && !isBlankLike(c);
    default:
        return false;
    }
}

} // namespace

bool IsTelegramLetter(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= 0x80 && byte <= 0xAF)
        || (byte >= 0xE0 && byte <= 0xEF);
}

int ScanText(QByteArrayView format, QByteArrayView text, std::initializer_list<ScanOut> outputs)
{
    // The text ends at its first zero byte, as a header buffer does.
    const qsizetype textEnd = text.indexOf('\0') >= 0 ? text.indexOf('\0') : text.size();
    // Past the end, at returns a zero byte, which no field letter accepts, so running out of text
    // ends a field or mismatches a literal.
    auto at = [&](qsizetype i) { return i < textEnd ? text[i] : '\0'; };

    int stored = 0;
    auto output = outputs.begin();
    qsizetype t = 0;
    qsizetype f = 0;
    while (f < format.size()) {
        const char fc = format[f];
        if (fc != '%') {
            if (at(t) != fc)
                return stored;
            ++f;
            ++t;
            continue;
        }
        ++f;
        if (f >= format.size())
            return stored;
        if (format[f] == '%') {
            if (at(t) != '%')
                return stored;
            ++f;
            ++t;
            continue;
        }
        // "% " needs at least one blank in the text and then skips every blank that follows.
        if (format[f] == ' ') {
            if (at(t) != ' ')
                return stored;
            while (at(t) == ' ')
                ++t;
            ++f;
            continue;
        }

        bool mayEndEarly = false;
        if (format[f] == '.') {
            mayEndEarly = true;
            ++f;
        }
        int width = -1;
        // At most two width digits are read: "%03d" reads '0' then '3', giving width 3. A width of
        // 0 means no width.
        for (int digits = 0; digits < 2 && f < format.size() && isDigit(format[f]); ++digits, ++f)
            width = (width < 0 ? 0 : width * 10) + (format[f] - '0');
        if (width == 0)
            width = -1;
        if (f >= format.size())
            return stored;
        const char letter = format[f++];
        if (letter != 'A' && letter != 'D' && letter != 'd' && letter != 's')
            return stored;
        // Fields take outputs in order. Too few outputs, or a number field given a text output or
        // the reverse, ends the scan.
        if (output == outputs.end())
            return stored;
        const ScanOut out = *output++;
        const bool wantsNumber = letter == 'd';
        if (wantsNumber ? out.number() == nullptr : out.text() == nullptr)
            return stored;

        QByteArray field;
        if (width > 0) {
            for (int n = 0; n < width; ++n) {
                // A fixed width needs exactly that many accepted characters. The only exception is
                // a "%.wA" field, which stops at the first character it does not accept.
                if (!fieldAccepts(letter, at(t))) {
                    if (letter == 'A' && mayEndEarly)
                        break;
                    return stored;
                }
                field.append(at(t++));
            }
        } else {
            // Without a width a text field takes what its capacity holds; more
            // digits than fit are an overflow, never a silent cut.
            const qsizetype limit = wantsNumber ? std::numeric_limits<qsizetype>::max() : out.capacity();
            while (field.size() < limit && fieldAccepts(letter, at(t)))
                field.append(at(t++));
            // Example with capacity 4: "12345" fails a "%D" field, while "%s" stores "1234" and
            // leaves "5" for the rest of the format.
            if (letter == 'D' && fieldAccepts(letter, at(t)))
                return stored;
            if (wantsNumber && field.isEmpty())
                return stored;
        }

        if (wantsNumber) {
            bool ok = false;
            // toInt reports failure for a value beyond int, so such a number stops the scan rather
            // than being stored.
            const int value = field.toInt(&ok);
            if (!ok)
                return stored;
            *out.number() = value;
        } else {
            // A fixed-width digit field longer than its output's capacity is not stored either.
            if (letter == 'D' && field.size() > out.capacity())
                return stored;
            *out.text() = field;
        }
        ++stored;
    }
    return stored;
}

} // namespace vorlink
