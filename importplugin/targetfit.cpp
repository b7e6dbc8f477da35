/*
 * Decides whether a source value's text can be stored unchanged in a target column, and validates
 * date and time text against MySQL's ranges. TargetFit::of classifies a column by its type name
 * and records integer width, signedness, character length and decimal size for the checks.
 * numberFits parses a number's text once into sign, whole digits and fraction digits, then checks
 * those parts against the column's class. dateTimeText checks a date, time or timestamp text, then
 * returns it rebuilt in the target's form, or empty when it does not fit. The remaining helpers
 * count characters and shorten text for log messages.
 */
#include "importplugin/targetfit.h"

#include "mysqlaccess/model/keywordtexts.h"
#include "mysqlaccess/utils/backslashtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ilquent {

using namespace mysqlaccess;

namespace {

// A char or varchar declared with length 0 is taken as 255 characters.
constexpr int kCharsOfUnsizedChar = 255;
// A decimal column without its size is decimal(10,0).
constexpr int kDefaultDecimalDigits = 10;
constexpr qsizetype kShownCharacters = 60;

bool isTypeOf(const QString& name, std::initializer_list<const char*> names)
{
    // The comparison is exact and case-sensitive, so type names must be spelled as the constants
    // are.
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
}

// Bits of a signed or unsigned integer type.
int bitsOfIntegerType(const QString& type)
{
    if (type == QLatin1String(kTypeTinyint))
        return 8;
    if (type == QLatin1String(kTypeSmallint))
        return 16;
    if (type == QLatin1String(kTypeMediumint))
        return 24;
    if (type == QLatin1String(kTypeBigint))
        return 64;
    // Every other type, int and integer among them, gives 32. The value is used only for the
    // Integer class.
    return 32;
}

TemporalTarget temporalTargetOf(const QString& type)
{
    if (type == QLatin1String(kTypeDate))
        return TemporalTarget::Date;
    if (type == QLatin1String(kTypeTime))
        return TemporalTarget::Time;
    // Any type other than date or time, datetime and timestamp among them, maps to DateTime.
    return TemporalTarget::DateTime;
}

struct NumberParts {
    bool negative = false;
    // Both views point into the parsed text and are valid only while it is.
    QByteArrayView whole;    // digits before the point, leading zeros dropped
    QByteArrayView fraction; // digits after it, trailing zeros dropped
    bool exponent = false;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// [+-]digits[.digits][e[+-]digits], as a driver writes a number.
bool plainNumber(QByteArrayView text, NumberParts& parts)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        parts.negative = text[i] == '-';
        ++i;
    }
    const qsizetype wholeStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    QByteArrayView whole = text.sliced(wholeStart, i - wholeStart);
    QByteArrayView fraction;
    if (i < n && text[i] == '.') {
        const qsizetype fractionStart = ++i;
        while (i < n && isDigit(text[i]))
            ++i;
        fraction = text.sliced(fractionStart, i - fractionStart);
    }
    // A lone "." is rejected, while "5." and ".5" are accepted.
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        const qsizetype exponentStart = i;
        while (i < n && isDigit(text[i]))
            ++i;
        // An 'e' without digits is rejected. Only the exponent's presence is kept, not its value.
        if (i == exponentStart)
            return false;
        parts.exponent = true;
    }
    // Anything left over, such as a trailing space, rejects the text.
    if (i != n)
        return false;
    // For example, "-007.250" gives negative, whole "7" and fraction "25". "0.0" leaves both
    // empty, which means zero.
    while (!whole.isEmpty() && whole.front() == '0')
        whole = whole.sliced(1);
    while (!fraction.isEmpty() && fraction.back() == '0')
        fraction.chop(1);
    parts.whole = whole;
    parts.fraction = fraction;
    return true;
}

bool integerFits(const NumberParts& parts, const TargetFit& target)
{
    if (parts.exponent || !parts.fraction.isEmpty())
        return false;
    if (parts.whole.isEmpty())
        return true; // zero
    // More than 20 digits exceeds any 64-bit value. A 20-digit value past the maximum fails in
    // from_chars instead.
    if (parts.whole.size() > 20)
        return false;
    quint64 magnitude = 0;
    const auto [end, error] = std::from_chars(parts.whole.data(), parts.whole.data() + parts.whole.size(), magnitude);
    if (error != std::errc())
        return false;
    const int bits = target.integerBits;
    if (target.isUnsigned)
        return !parts.negative && (bits == 64 || magnitude < (quint64(1) << bits));
    // For example, with 8 bits the limit is 128, so -128 fits and 128 does not.
    const quint64 limit = quint64(1) << (bits - 1); // |min|; max is one less
    return parts.negative ? magnitude <= limit : magnitude < limit;
}

bool decimalFits(const NumberParts& parts, const TargetFit& target)
{
    if (parts.exponent)
        return false;
    // For example, decimal(5,2) takes at most 3 whole digits and 2 fraction digits: "123.45" fits
    // and "1234.5" does not. Leading and trailing zeros were already dropped.
    const int digits = target.length == 0 ? kDefaultDecimalDigits : target.length;
    const int scale = target.length == 0 ? 0 : target.decimals;
    return parts.whole.size() <= digits - scale && parts.fraction.size() <= scale;
}

// An integer's text that the double (or float) nearest to it does not equal.
bool floatingFits(QByteArrayView text, const NumberParts& parts, bool single)
{
    double number = 0;
    // from_chars accepts no leading '+', so it is skipped. numberFits has already ruled out empty
    // text.
    const auto [end, error] = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), number);
    if (error != std::errc() || !std::isfinite(number))
        return false;
    // A value within double range but past float's range is rejected for a float column.
    if (single && !std::isfinite(float(number)))
        return false;
    if (parts.exponent || !parts.fraction.isEmpty())
        return true; // a decimal fraction is its nearest binary value in any floating type
    // Every integer of up to 64 bits is exact in a long double; a larger one is
    // taken for changed.
    quint64 magnitude = 0;
    if (!parts.whole.isEmpty()) {
        const auto parsed = std::from_chars(parts.whole.data(), parts.whole.data() + parts.whole.size(), magnitude);
        if (parsed.ec != std::errc())
            return false;
    }
    // For example, "9007199254740993" (2^53 + 1) reads as the double 9007199254740992, which
    // differs from the exact value, so it does not fit. For a float column, "16777217" fails the
    // same way. The sign is ignored through fabs.
    const long double exact = magnitude;
    const long double nearest = single ? (long double)float(std::fabs(number)) : (long double)std::fabs(number);
    return nearest == exact;
}

} // namespace

TargetClass targetClassOf(const TmyColumn& column)
{
    const QString& type = column.TypeName;
    if (isTypeOf(type, {kTypeTinyint, kTypeSmallint, kTypeMediumint, kTypeInt, kTypeInteger, kTypeBigint}))
        return TargetClass::Integer;
    if (isTypeOf(type, {kTypeReal, kTypeDouble, kTypeFloat}))
        return TargetClass::Floating;
    if (isTypeOf(type, {kTypeDecimal, kTypeNumeric}))
        return TargetClass::Decimal;
    if (isTypeOf(type, {kTypeChar, kTypeVarchar, kTypeLongtext}))
        return TargetClass::Text;
    // Of the blob types only longblob is a Blob, and every unlisted type is Other.
    if (type == QLatin1String(kTypeLongblob))
        return TargetClass::Blob;
    if (isTypeOf(type, {kTypeDate, kTypeTime, kTypeDatetime, kTypeTimestamp}))
        return TargetClass::Temporal;
    return TargetClass::Other;
}

TargetFit TargetFit::of(const TmyColumn& column)
{
    TargetFit fit;
    fit.kind = targetClassOf(column);
    fit.integerBits = bitsOfIntegerType(column.TypeName);
    fit.isUnsigned = column.Unsigned;
    fit.singleFloat = column.TypeName == QLatin1String(kTypeFloat);
    // Only char and varchar get a character count.
    if (isTypeOf(column.TypeName, {kTypeChar, kTypeVarchar}))
        fit.characters = column.Length == 0 ? kCharsOfUnsizedChar : column.Length;
    fit.temporal = temporalTargetOf(column.TypeName);
    fit.length = column.Length;
    fit.decimals = column.Decimals;
    return fit;
}

bool numberFits(QByteArrayView text, const TargetFit& target)
{
    NumberParts parts;
    // Empty text is rejected before parsing. The Text, Blob, Temporal and Other classes never take
    // a number.
    if (text.isEmpty() || !plainNumber(text, parts))
        return false;
    switch (target.kind) {
    case TargetClass::Integer:
        return integerFits(parts, target);
    case TargetClass::Decimal:
        return decimalFits(parts, target);
    case TargetClass::Floating:
        return floatingFits(text, parts, target.singleFloat);
    default:
        return false;
    }
}

qsizetype utf8Characters(QByteArrayView bytes)
{
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so "é" (two bytes) counts as one
    // character.
    return std::count_if(bytes.begin(), bytes.end(), [](char c) { return (uchar(c) & 0xC0) != 0x80; });
}

qsizetype utf16Characters(const QString& text)
{
    // A surrogate pair counts once, because each low surrogate is subtracted.
    return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

bool fractionFits(QByteArrayView text, const TargetFit& target)
{
    // The last '.' is used. Trailing zeros are dropped, so "1.500" fits one decimal, and text with
    // no point always fits.
    const qsizetype point = text.lastIndexOf('.');
    if (point < 0)
        return true;
    QByteArrayView fraction = text.sliced(point + 1);
    while (!fraction.isEmpty() && fraction.back() == '0')
        fraction.chop(1);
    return fraction.size() <= target.decimals;
}

namespace {

// The digits of text from at up to its first non-digit (at most max of them).
qsizetype digitRun(QByteArrayView text, qsizetype at, qsizetype max)
{
    qsizetype end = at;
    while (end < text.size() && end - at < max && isDigit(text[end]))
        ++end;
    return end - at;
}

int numberAt(QByteArrayView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Exactly count digits at at, and their value.
bool fixedDigits(QByteArrayView text, qsizetype at, qsizetype count, int& value)
{
    // The bounds are checked before the digits are counted.
    if (at + count > text.size() || digitRun(text, at, count) != count)
        return false;
    value = numberAt(text, at, count);
    return true;
}

constexpr qsizetype kMaxFractionTextDigits = 9;

// ":ss" and ".fffffffff", each optional as the earlier part is there, from at to
// the end: the seconds (0 when absent) and where the fraction begins.
bool secondsAndFraction(QByteArrayView text, qsizetype at, int& seconds, qsizetype& fraction)
{
    seconds = 0;
    fraction = text.size();
    // At the end of the text the seconds are 0 and fraction is text.size(), so slicing there gives
    // an empty fraction.
    if (at == text.size())
        return true;
    if (text[at] != ':' || !fixedDigits(text, at + 1, 2, seconds))
        return false;
    at += 3;
    if (at == text.size())
        return true;
    fraction = at;
    // Up to ten digits are counted, so a tenth digit is seen and rejected. A "." with no digits is
    // rejected too.
    const qsizetype digits = text[at] == '.' ? digitRun(text, at + 1, kMaxFractionTextDigits + 1) : 0;
    return digits >= 1 && digits <= kMaxFractionTextDigits && at + 1 + digits == text.size();
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Month and day as MySQL keeps them: either may be 0 (a zero date), otherwise
// the day must exist in its month.
bool existingDate(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // For example, 2023-02-29 is rejected, 2024-02-29 is accepted, and 2023-00-15 is accepted as a
    // zero month.
    if (month > 12 || day > 31)
        return false;
    if (month == 0 || day == 0)
        return true;
    return day <= kDays[month - 1] && !(month == 2 && day == 29 && !isLeapYear(year));
}

constexpr int kMaxTimeHours = 838;

// [-]h[hh]:mm[:ss[.f]], as MySQL's time range holds it.
QByteArray timeText(QByteArrayView text)
{
    qsizetype at = text.startsWith('-') ? 1 : 0;
    // Up to four digits are counted, so four hour digits are seen and rejected. For example,
    // "-838:59:59.5" passes and "839:00" fails.
    const qsizetype hourDigits = digitRun(text, at, 4);
    int minutes = 0;
    int seconds = 0;
    qsizetype fraction = 0;
    if (hourDigits < 1 || hourDigits > 3 || at + hourDigits >= text.size() || text[at + hourDigits] != ':')
        return {};
    const int hours = numberAt(text, at, hourDigits);
    at += hourDigits + 1;
    if (!fixedDigits(text, at, 2, minutes) || !secondsAndFraction(text, at + 2, seconds, fraction))
        return {};
    if (hours > kMaxTimeHours || minutes > 59 || seconds > 59)
        return {};
    // The trimmed text is returned as given, not reformatted. An empty result means no fit.
    return text.toByteArray();
}

} // namespace

QByteArray dateTimeText(TemporalSource source, QByteArrayView text, TemporalTarget target)
{
    // The text is trimmed first, so the fixed positions below count from its first non-space
    // character.
    text = text.trimmed();
    if (source == TemporalSource::Time)
        return timeText(text);
    int year = 0;
    int month = 0;
    int day = 0;
    // The date must be "YYYY-MM-DD" at fixed positions, each part checked before the next is
    // indexed.
    if (!fixedDigits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !fixedDigits(text, 5, 2, month) || text[7] != '-'
        || !fixedDigits(text, 8, 2, day) || !existingDate(year, month, day))
        return {};
    const QByteArrayView date = text.first(10);
    QByteArray clock = "00:00:00";
    if (text.size() > 10) {
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
        qsizetype fraction = 0;
        // The date and the time are separated by a space or 'T', and "HH:MM" must follow.
        if ((text[10] != ' ' && text[10] != 'T') || !fixedDigits(text, 11, 2, hours) || text.size() < 16 || text[13] != ':'
            || !fixedDigits(text, 14, 2, minutes) || !secondsAndFraction(text, 16, seconds, fraction))
            return {};
        if (hours > 23 || minutes > 59 || seconds > 59)
            return {};
        // For example, "2024-05-01T13:45" gives the clock "13:45:00", and "2024-05-01
        // 13:45:07.250" gives "13:45:07.250".
        clock = text.sliced(11, 5).toByteArray() + ':' + (text.size() > 16 ? text.sliced(17, 2).toByteArray() : "00")
            + text.sliced(fraction).toByteArray();
    }
    // The target takes the value only whole: a date keeps no time of day, a time
    // no day, whatever type the source declares.
    const auto allZero = [](QByteArrayView digits) {
        // Non-digits count as zero, so "00:00:00.000" and "0000-00-00" are all zero.
        return std::all_of(digits.begin(), digits.end(), [](char c) { return !isDigit(c) || c == '0'; });
    };
    if (target == TemporalTarget::Date)
        return allZero(clock) ? date.toByteArray() : QByteArray();
    if (target == TemporalTarget::Time)
        return allZero(date) ? clock : QByteArray();
    return date.toByteArray() + ' ' + clock;
}

QString shownText(const QString& text)
{
    // Text over 60 characters is cut to its first 60 UTF-16 units, with an ellipsis after the
    // closing quote.
    const bool cut = utf16Characters(text) > kShownCharacters;
    const QString head = cut ? text.left(kShownCharacters) : text;
    return QLatin1Char('\'') + BackslashEscaped(head) + QLatin1Char('\'') + (cut ? QStringLiteral("…") : QString());
}

} // namespace ilquent
