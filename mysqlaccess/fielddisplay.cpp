#include "mysqlaccess/fielddisplay.h"
#include "common/hexliteral/hexliteral.h"

#include <cctype>
#include <cmath>

namespace mysqlaccess {

QString FormatNumberPattern(const QString& format, double value)
{
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? format : format.left(point);
    const QString fractionPart = point < 0 ? QString() : format.mid(point + 1);
    const int maxDecimals = int(fractionPart.count(QLatin1Char('0')) + fractionPart.count(QLatin1Char('#')));
    const int minDecimals = int(fractionPart.count(QLatin1Char('0')));
    const int minDigits = int(integerPart.count(QLatin1Char('0')));
    const bool grouped = integerPart.contains(QLatin1Char(','));

    QString text = QString::number(std::abs(value), 'f', maxDecimals);
    QString digits = text;
    QString fraction;
    if (const qsizetype dot = text.indexOf(QLatin1Char('.')); dot >= 0) {
        digits = text.left(dot);
        fraction = text.mid(dot + 1);
    }
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (digits == QLatin1String("0") && minDigits == 0)
        digits.clear();
    while (digits.size() < minDigits)
        digits.prepend(QLatin1Char('0'));
    if (grouped)
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, QLatin1Char(','));
    QString out = digits;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    if (out.isEmpty())
        out = QStringLiteral("0");
    const bool zero = out.count(QLatin1Char('0')) + out.count(QLatin1Char('.')) + out.count(QLatin1Char(',')) == out.size();
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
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
        return !displayFormat.isEmpty() && IsNumericField(type);
    }
}

namespace {

// "hh:mm:ss" with its fraction: a time of day the formats can show, not a TIME of
// -838 hours.
bool isTimeOfDay(const QString& text)
{
    return text.size() >= 8 && text[2] == QLatin1Char(':')
        && QTime::fromString(text.left(8), QStringLiteral("hh:mm:ss")).isValid();
}

QString momentText(TFieldType type, const FieldDisplay& display, const QString& exact)
{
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
    if (!value.isValid() || value.isNull())
        return exactText.isValid() ? exactText.toString() : QString();
    if ((type == ftDate || type == ftTime || type == ftDateTime) && exactText.isValid())
        return momentText(type, display, exactText.toString());
    if (!display.displayFormat.isEmpty() && IsNumericField(type))
        return FormatNumberPattern(display.displayFormat, value.toDouble());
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
    if (!text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return std::nullopt;
    const QByteArray hex = text.mid(2).toLatin1();
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    if (hex.size() % 2 != 0)
        return std::nullopt;
    return QByteArray::fromHex(hex);
}

} // namespace mysqlaccess
