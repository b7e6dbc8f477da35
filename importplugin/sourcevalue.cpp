#include "importplugin/sourcevalue.h"

#include "importplugin/odbc/odbc.h"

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
    case ValueKind::Date: {
        SQL_DATE_STRUCT date{};
        const bool present = reader.getDate(column, date);
        value.timestamp = {};
        value.timestamp.year = date.year;
        value.timestamp.month = date.month;
        value.timestamp.day = date.day;
        return present;
    }
    case ValueKind::Time: {
        SQL_TIME_STRUCT time{};
        const bool present = reader.getTime(column, time);
        value.timestamp = {};
        value.timestamp.hour = time.hour;
        value.timestamp.minute = time.minute;
        value.timestamp.second = time.second;
        return present;
    }
    case ValueKind::Timestamp:
        return reader.getTimestamp(column, value.timestamp);
    }
    return false;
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

QByteArray shortestText(double value)
{
    return shortest(value);
}

QByteArray shortestText(float value)
{
    return shortest(value);
}

} // namespace ilquent
