#include "mysqlaccess/fielddisplay.h"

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

QString DisplayTextOf(TFieldType type, const FieldDisplay& display, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (!display.displayFormat.isEmpty() && IsNumericField(type))
        return FormatNumberPattern(display.displayFormat, value.toDouble());
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

} // namespace mysqlaccess
