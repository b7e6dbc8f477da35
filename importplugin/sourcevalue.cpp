#include "importplugin/sourcevalue.h"

#include "importplugin/odbc/odbc.h"
#include "mysqlaccess/model/keywordtexts.h"

#include <QRegularExpression>

#include <charconv>

namespace ilquent {

ValueKind valueKindOf(SQLSMALLINT dataType)
{
    switch (dataType) {
    case SQL_BIT:
        return ValueKind::Bit;
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return ValueKind::Exact;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return ValueKind::Double;
    case SQL_REAL:
        return ValueKind::Float;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        return ValueKind::Date;
    case SQL_TIME:
    case SQL_TYPE_TIME:
        return ValueKind::Time;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return ValueKind::Timestamp;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return ValueKind::Binary;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return ValueKind::LongText;
    default:
        return ValueKind::Text;
    }
}

namespace {

bool readTyped(odbc::Statement& reader, int column, SourceValue& value)
{
    switch (value.kind) {
    case ValueKind::Text:
    case ValueKind::LongText:
        return reader.getWide(column, value.text);
    case ValueKind::Exact:
        return reader.getChars(column, value.bytes);
    case ValueKind::Bit: {
        bool bit = false;
        const bool present = reader.getBit(column, bit);
        value.bytes = bit ? "1" : "0";
        return present;
    }
    case ValueKind::Binary:
        return reader.getBytes(column, value.bytes);
    case ValueKind::Double:
        return reader.getDouble(column, value.number);
    case ValueKind::Float:
        return reader.getFloat(column, value.single);
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::Timestamp:
    case ValueKind::HexText:
        return reader.getChars(column, value.bytes);
    }
    return false;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Month and day as MySQL keeps them: either may be 0 (a zero date), otherwise
// the day must exist in its month.
bool validDate(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year > 9999 || month > 12 || day > 31)
        return false;
    if (month == 0 || day == 0)
        return true;
    return day <= kDays[month - 1] && !(month == 2 && day == 29 && !isLeapYear(year));
}

template<typename Number>
QByteArray shortest(Number value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

} // namespace

void readSourceValue(odbc::Statement& reader, int column, ValueKind kind, SourceValue& value)
{
    value.kind = kind;
    try {
        value.isNull = !readTyped(reader, column, value);
    } catch (const odbc::OdbcError&) {
        // A value the driver cannot convert (a malformed date in a text store) keeps its text.
        value.kind = ValueKind::Text;
        value.isNull = !reader.getWide(column, value.text);
    }
}

QByteArray dateTimeText(ValueKind kind, const QByteArray& text, const QString& targetType)
{
    static const QRegularExpression dateTime(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(\\.\\d{1,9})?)?)?$"));
    static const QRegularExpression time(QStringLiteral("^(-?)(\\d{1,3}):(\\d{2})(?::(\\d{2})(\\.\\d{1,9})?)?$"));
    const QString trimmed = QString::fromLatin1(text.trimmed());
    if (kind == ValueKind::Time) {
        const QRegularExpressionMatch m = time.match(trimmed);
        if (!m.hasMatch() || m.captured(2).toInt() > 838 || m.captured(3).toInt() > 59 || m.captured(4).toInt() > 59)
            return {};
        return m.captured(0).toLatin1();
    }
    const QRegularExpressionMatch m = dateTime.match(trimmed);
    if (!m.hasMatch() || !validDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()))
        return {};
    const bool hasTime = m.capturedLength(4) > 0;
    if (hasTime && (m.captured(4).toInt() > 23 || m.captured(5).toInt() > 59 || m.captured(6).toInt() > 59))
        return {};
    const QByteArray date = (m.captured(1) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-') + m.captured(3)).toLatin1();
    if (kind == ValueKind::Date || targetType == QLatin1String(mysqlaccess::kTypeDate))
        return date;
    const QByteArray clock = hasTime ? (m.captured(4) + QLatin1Char(':') + m.captured(5) + QLatin1Char(':')
                                        + (m.capturedLength(6) ? m.captured(6) : QStringLiteral("00")) + m.captured(7))
                                           .toLatin1()
                                     : QByteArray("00:00:00");
    if (targetType == QLatin1String(mysqlaccess::kTypeTime))
        return clock;
    return date + ' ' + clock;
}

QByteArray shortestText(double value)
{
    return shortest(value);
}

QByteArray shortestText(float value)
{
    return shortest(value);
}

} // namespace ilquent
