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

constexpr int kCharsOfUnsizedChar = 255;
// A decimal column without its size is decimal(10,0).
constexpr int kDefaultDecimalDigits = 10;
constexpr qsizetype kShownCharacters = 60;

bool isTypeOf(const QString& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
}

// Bits of a signed or unsigned integer type.
int integerBits(const QString& type)
{
    if (type == QLatin1String(kTypeTinyint))
        return 8;
    if (type == QLatin1String(kTypeSmallint))
        return 16;
    if (type == QLatin1String(kTypeMediumint))
        return 24;
    if (type == QLatin1String(kTypeBigint))
        return 64;
    return 32;
}

struct NumberParts {
    bool negative = false;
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
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        const qsizetype exponentStart = i;
        while (i < n && isDigit(text[i]))
            ++i;
        if (i == exponentStart)
            return false;
        parts.exponent = true;
    }
    if (i != n)
        return false;
    while (!whole.isEmpty() && whole.front() == '0')
        whole = whole.sliced(1);
    while (!fraction.isEmpty() && fraction.back() == '0')
        fraction.chop(1);
    parts.whole = whole;
    parts.fraction = fraction;
    return true;
}

bool integerFits(const NumberParts& parts, const TmyColumn& column)
{
    if (parts.exponent || !parts.fraction.isEmpty())
        return false;
    if (parts.whole.isEmpty())
        return true; // zero
    if (parts.whole.size() > 20)
        return false;
    quint64 magnitude = 0;
    const auto [end, error] = std::from_chars(parts.whole.data(), parts.whole.data() + parts.whole.size(), magnitude);
    if (error != std::errc())
        return false;
    const int bits = integerBits(column.TypeName);
    if (column.Unsigned)
        return !parts.negative && (bits == 64 || magnitude < (quint64(1) << bits));
    const quint64 limit = quint64(1) << (bits - 1); // |min|; max is one less
    return parts.negative ? magnitude <= limit : magnitude < limit;
}

bool decimalFits(const NumberParts& parts, const TmyColumn& column)
{
    if (parts.exponent)
        return false;
    const int digits = column.Length == 0 ? kDefaultDecimalDigits : column.Length;
    const int scale = column.Length == 0 ? 0 : column.Decimals;
    return parts.whole.size() <= digits - scale && parts.fraction.size() <= scale;
}

// An integer's text that the double (or float) nearest to it does not equal.
bool floatingFits(QByteArrayView text, const NumberParts& parts, bool single)
{
    double number = 0;
    const auto [end, error] = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), number);
    if (error != std::errc() || !std::isfinite(number))
        return false;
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
    if (type == QLatin1String(kTypeLongblob))
        return TargetClass::Blob;
    if (isTypeOf(type, {kTypeDate, kTypeTime, kTypeDatetime, kTypeTimestamp}))
        return TargetClass::Temporal;
    return TargetClass::Other;
}

bool numberFits(QByteArrayView text, const TmyColumn& column)
{
    NumberParts parts;
    if (text.isEmpty() || !plainNumber(text, parts))
        return false;
    switch (targetClassOf(column)) {
    case TargetClass::Integer:
        return integerFits(parts, column);
    case TargetClass::Decimal:
        return decimalFits(parts, column);
    case TargetClass::Floating:
        return floatingFits(text, parts, column.TypeName == QLatin1String(kTypeFloat));
    default:
        return false;
    }
}

int characterLimit(const TmyColumn& column)
{
    if (isTypeOf(column.TypeName, {kTypeChar, kTypeVarchar}))
        return column.Length == 0 ? kCharsOfUnsizedChar : column.Length;
    return -1;
}

qsizetype utf8Characters(QByteArrayView bytes)
{
    return std::count_if(bytes.begin(), bytes.end(), [](char c) { return (uchar(c) & 0xC0) != 0x80; });
}

qsizetype utf16Characters(const QString& text)
{
    return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

bool fractionFits(QByteArrayView text, const TmyColumn& column)
{
    const qsizetype point = text.lastIndexOf('.');
    if (point < 0)
        return true;
    QByteArrayView fraction = text.sliced(point + 1);
    while (!fraction.isEmpty() && fraction.back() == '0')
        fraction.chop(1);
    return fraction.size() <= column.Decimals;
}

QString shownText(const QString& text)
{
    const bool cut = utf16Characters(text) > kShownCharacters;
    const QString head = cut ? text.left(kShownCharacters) : text;
    return QLatin1Char('\'') + BackslashEscaped(head) + QLatin1Char('\'') + (cut ? QStringLiteral("…") : QString());
}

} // namespace ilquent
