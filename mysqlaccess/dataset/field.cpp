#include "mysqlaccess/dataset/field.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dataset/dataset.h"
#include "mysqlaccess/utils/mysqlstrutils.h"

#include <cmath>

namespace mysqlaccess {

TField::TField(TFieldType dataType)
    : m_dataType(dataType)
{
}

TField::~TField() = default;

bool TField::IsNull() const
{
    return !m_dataSet || !m_dataSet->GetFieldData(const_cast<TField*>(this), nullptr);
}

QVariant TField::Value() const
{
    QVariant value;
    if (!m_dataSet || !m_dataSet->GetFieldData(const_cast<TField*>(this), &value))
        return {};
    return value;
}

void TField::SetValue(const QVariant& value)
{
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(m_fieldName));
    if (m_readOnly && m_dataSet->State() != dsCalcFields)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(m_fieldName));
    const TDataSetState state = m_dataSet->State();
    if (state != dsEdit && state != dsInsert && state != dsCalcFields)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    m_dataSet->SetFieldData(this, value.isValid() ? &value : nullptr);
}

QString TField::AsString() const
{
    const QVariant value = Value();
    if (!value.isValid())
        return {};
    switch (m_dataType) {
    case ftFloat:
        return FloatToStrDot(value.toDouble());
    case ftDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case ftTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case ftDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case ftBlob:
        // Bytes one to one, so the text writes back unchanged.
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

void TField::SetAsString(const QString& text)
{
    if (m_dataType == ftBlob)
        SetValue(text.toLatin1());
    else
        SetValue(text);
}

int TField::AsInteger() const
{
    return Value().toInt();
}

qint64 TField::AsLargeInt() const
{
    return Value().toLongLong();
}

double TField::AsFloat() const
{
    return Value().toDouble();
}

QDateTime TField::AsDateTime() const
{
    const QVariant value = Value();
    if (m_dataType == ftDate)
        return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    if (m_dataType == ftTime)
        return QDateTime(QDate(1899, 12, 30), value.toTime(), Qt::UTC);
    return value.toDateTime();
}

QByteArray TField::AsBytes() const
{
    QByteArray bytes;
    if (m_dataSet)
        m_dataSet->GetRawFieldData(const_cast<TField*>(this), &bytes);
    return bytes;
}

QString TField::DisplayTextOf(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    if (!m_displayFormat.isEmpty()) {
        switch (m_dataType) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftLargeint:
        case ftAutoInc:
        case ftFloat:
            return FormatNumberPattern(m_displayFormat, value.toDouble());
        default:
            break;
        }
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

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

} // namespace mysqlaccess
