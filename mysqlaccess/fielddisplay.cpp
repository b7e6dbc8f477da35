/*
 * Turns field values into display text, and typed text back into bytes. Numbers follow a pattern
 * of 0, #, comma and point. A double is rounded by QString::number, while a DECIMAL or BIGINT's
 * exact text is split and rounded digit by digit, so no digit is lost. Dates and times use
 * FieldDisplay's formats only when their text is a real day or time of day, and otherwise keep the
 * server's text. Text starting with 0x becomes raw bytes, and a BIT value may also be typed as an
 * unsigned decimal that fits the column's width.
 */
#include "mysqlaccess/fielddisplay.h"
#include "common/hexliteral/hexliteral.h"

#include <cctype>
#include <cmath>

namespace mysqlaccess {

namespace {

// Parsed from a format such as "#,##0.00#": minDigits 1, grouped, minDecimals 2 and maxDecimals 3.
struct NumberPattern {
    int maxDecimals = 0;
    int minDecimals = 0;
    int minDigits = 0;
    bool grouped = false;

    // Only 0, # and comma are counted; any other character in the format is ignored.
    explicit NumberPattern(const QString& format)
    {
        const qsizetype point = format.indexOf(QLatin1Char('.'));
        const QString integerPart = point < 0 ? format : format.left(point);
        const QString fractionPart = point < 0 ? QString() : format.mid(point + 1);
        maxDecimals = int(fractionPart.count(QLatin1Char('0')) + fractionPart.count(QLatin1Char('#')));
        minDecimals = int(fractionPart.count(QLatin1Char('0')));
        minDigits = int(integerPart.count(QLatin1Char('0')));
        grouped = integerPart.contains(QLatin1Char(','));
    }

    // The number's digits, already rounded to maxDecimals, laid out.
    QString layOut(bool negative, QString digits, QString fraction) const
    {
        // Zeros past minDecimals go: with "0.00#", a fraction of "230" becomes "23".
        while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        // An integer part that is only 0 is dropped when the pattern asks for no integer digit, so
        // 0.5 with "#.##" shows ".5".
        if (digits == QLatin1String("0") && minDigits == 0)
            digits.clear();
        while (digits.size() < minDigits)
            digits.prepend(QLatin1Char('0'));
        // Commas go in every three digits from the right: 1234567 becomes 1,234,567.
        if (grouped)
            for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
                digits.insert(at, QLatin1Char(','));
        QString out = digits;
        if (!fraction.isEmpty())
            out += QLatin1Char('.') + fraction;
        // A zero under a pattern like "#.##" would otherwise be an empty string.
        if (out.isEmpty())
            out = QStringLiteral("0");
        // A value that rounds to all zeros, such as -0.001 shown as "0.00", gets no minus sign.
        const bool zero = out.count(QLatin1Char('0')) + out.count(QLatin1Char('.')) + out.count(QLatin1Char(',')) == out.size();
        if (negative && !zero)
            out.prepend(QLatin1Char('-'));
        return out;
    }
};

// "-123.4500" as sign, integer digits and fraction digits; none for any other text
// (an exponent, say).
bool splitDecimal(const QString& text, bool& negative, QString& digits, QString& fraction)
{
    // The sign is taken apart, so the rounding below works on the magnitude only.
    QString rest = text.trimmed();
    negative = rest.startsWith(QLatin1Char('-'));
    if (negative || rest.startsWith(QLatin1Char('+')))
        rest.remove(0, 1);
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    digits = dot < 0 ? rest : rest.left(dot);
    fraction = dot < 0 ? QString() : rest.mid(dot + 1);
    if (digits.isEmpty() && fraction.isEmpty())
        return false;
    // Any character but a digit fails, so "1e5", "1,000" and a lone "-" give false.
    for (const QString* part : {&digits, &fraction})
        for (const QChar c : *part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
    // ".5" is read as integer digits "0" and fraction "5".
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    return true;
}

// Rounds digits.fraction half away from zero to `decimals` places, digit by digit.
void roundDecimal(QString& digits, QString& fraction, int decimals)
{
    // Too few places are padded: "1.2" to 3 places becomes "1.200".
    if (fraction.size() <= decimals) {
        fraction += QString(decimals - fraction.size(), QLatin1Char('0'));
        return;
    }
    // Rounding half away from zero follows from the sign being held apart.
    const bool up = fraction[decimals] >= QLatin1Char('5');
    fraction.truncate(decimals);
    if (!up)
        return;
    QString all = digits + fraction;
    qsizetype at = all.size() - 1;
    // The carry runs left through the nines: "9.996" to 2 places gives "999", which becomes
    // "1000", so digits "10" and fraction "00".
    for (; at >= 0 && all[at] == QLatin1Char('9'); --at)
        all[at] = QLatin1Char('0');
    if (at < 0)
        all.prepend(QLatin1Char('1'));
    else
        all[at] = QChar(all[at].unicode() + 1);
    // With 0 decimals, right(0) is empty, so everything goes to digits.
    digits = all.left(all.size() - decimals);
    fraction = all.right(decimals);
}

} // namespace

QString FormatNumberPattern(const QString& format, double value)
{
    // No pattern gives 15 significant digits, the same as DisplayTextOf uses for plain doubles.
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const NumberPattern pattern(format);
    // Rounding is left to QString::number at maxDecimals places, and the sign goes to layOut.
    const QString text = QString::number(std::abs(value), 'f', pattern.maxDecimals);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return pattern.layOut(value < 0, dot < 0 ? text : text.left(dot), dot < 0 ? QString() : text.mid(dot + 1));
}

std::optional<QString> FormatDecimalPattern(const QString& format, const QString& exact)
{
    bool negative = false;
    QString digits;
    QString fraction;
    if (format.isEmpty() || !splitDecimal(exact, negative, digits, fraction))
        return std::nullopt;
    const NumberPattern pattern(format);
    roundDecimal(digits, fraction, pattern.maxDecimals);
    return pattern.layOut(negative, digits, fraction);
}

bool FieldDisplay::Formats(TFieldType type) const
{
    switch (type) {
    case ftDate:
        return !dateFormat.isEmpty();
    case ftTime:
        return !timeFormat.isEmpty();
    case ftDateTime:
        return !dateFormat.isEmpty() || !timeFormat.isEmpty();
    default:
        // Any other type can be formatted only when it is numeric and a number pattern is set.
        return !displayFormat.isEmpty() && IsNumericField(type);
    }
}

namespace {

// "hh:mm:ss" with its fraction: a time of day the formats can show, not a TIME of
// -838 hours.
bool isTimeOfDay(const QString& text)
{
    // Requiring ':' at index 2 rejects hours of three digits or with a sign, and QTime rejects
    // hours above 23.
    return text.size() >= 8 && text[2] == QLatin1Char(':')
        && QTime::fromString(text.left(8), QStringLiteral("hh:mm:ss")).isValid();
}

QString momentText(TFieldType type, const FieldDisplay& display, const QString& exact)
{
    // The exact text is "yyyy-MM-dd hh:mm:ss" with an optional fraction, and for a DATETIME the
    // time begins at index 11.
    const QString date = exact.left(10);
    const QString time = type == ftTime ? exact : exact.mid(11);
    QString out;
    if (type != ftTime) {
        // A zero date (0000-00-00, read as the first day of year 1) has no day to format.
        const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        if (display.dateFormat.isEmpty() || !day.isValid())
            out = date;
        else
            out = FormatDateTime(display.dateFormat, QDateTime(day, QTime(0, 0)), display.moments);
        if (type == ftDate)
            return out;
        out += QLatin1Char(' ');
    }
    // A formatted time uses only hh:mm:ss, so any fraction of a second is dropped; unformatted
    // text keeps it.
    if (display.timeFormat.isEmpty() || !isTimeOfDay(time))
        return out + time;
    return out
        + FormatDateTime(display.timeFormat,
                         QDateTime(QDate(2000, 1, 1), QTime::fromString(time.left(8), QStringLiteral("hh:mm:ss"))),
                         display.moments);
}

} // namespace

QString DisplayTextOf(TFieldType type, const FieldDisplay& display, const QVariant& value, const QVariant& exactText)
{
    // A null value shows its exact text when one was given, and otherwise is empty.
    if (!value.isValid() || value.isNull())
        return exactText.isValid() ? exactText.toString() : QString();
    if ((type == ftDate || type == ftTime || type == ftDateTime) && exactText.isValid())
        return momentText(type, display, exactText.toString());
    if (!display.displayFormat.isEmpty() && IsNumericField(type)) {
        // A DECIMAL or BIGINT has more digits than a double: its own text is formatted.
        if (exactText.isValid())
            if (const std::optional<QString> exact = FormatDecimalPattern(display.displayFormat, exactText.toString()))
                return *exact;
        return FormatNumberPattern(display.displayFormat, value.toDouble());
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QString HexText(QByteArrayView bytes)
{
    return QString::fromLatin1(common::hexLiteral(bytes, common::HexDigits::Lower));
}

std::optional<QByteArray> BytesOfHexText(const QString& text)
{
    // Accepts "0x" or "0X"; "0x" alone passes every check below and gives an empty byte array.
    if (!text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return std::nullopt;
    const QByteArray hex = text.mid(2).toLatin1();
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    // An odd number of digits, such as "0xabc", is refused rather than padded.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    return QByteArray::fromHex(hex);
}

QByteArray BytesOfTypedText(const QString& text)
{
    if (const std::optional<QByteArray> bytes = BytesOfHexText(text))
        return *bytes;
    // Text that is not hex is stored as its UTF-8 bytes.
    return text.toUtf8();
}

std::optional<QByteArray> BitBytesOfTypedText(const QString& text, quint32 width)
{
    // Hex bytes are returned as typed, with no check against the width.
    if (const std::optional<QByteArray> bytes = BytesOfHexText(text))
        return bytes;
    constexpr quint32 kMostBits = 64;
    const QString digits = text.trimmed();
    // Only plain digits are taken; a sign, a blank inside the number or a value past 64 bits
    // fails.
    bool ok = !digits.isEmpty() && width > 0 && width <= kMostBits;
    for (const QChar c : digits)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const quint64 number = ok ? digits.toULongLong(&ok) : 0;
    // The value must fit the width: at width 10, 1023 passes and 1024 fails because 1024 >> 10 is
    // 1. A shift of 64 is skipped because 64 bits always fit.
    if (!ok || (width < kMostBits && number >> width != 0))
        return std::nullopt;
    QByteArray bytes(qsizetype((width + 7) / 8), '\0');
    // Most significant byte first: 1023 at width 10 gives 2 bytes, 0x03 and 0xFF.
    for (qsizetype i = bytes.size() - 1, shift = 0; i >= 0; --i, shift += 8)
        bytes[i] = char((number >> shift) & 0xFF);
    return bytes;
}

} // namespace mysqlaccess
