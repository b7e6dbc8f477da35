#pragma once

#include <QByteArray>
#include <QString>

#include <sql.h>
#include <sqlext.h>

namespace ilquent {

namespace odbc {
class Statement;
}

// How a source column is read and written, chosen by its ODBC SQL type.
enum class ValueKind {
    Text,   // wide characters, written as quoted UTF-8
    Bit,    // '1' or '0'
    Exact,  // integers, numeric, decimal: the source's text, unchanged
    Double, // shortest text that reads back to the same double
    Float,  // the same for single precision
    // Dates and times are read as the driver's text and checked here, so a value
    // the driver cannot convert is told apart from NULL.
    Date,
    Time,
    Timestamp,
    Binary,   // 0x-hex
    LongText, // _utf8mb4 0x-hex, so a target in another character set converts
    HexText,  // text the source gave as hex digits of its bytes (a NUL inside kept)
};

ValueKind valueKindOf(SQLSMALLINT dataType);

// One value of a source row as the reader gives it.
struct SourceValue {
    ValueKind kind = ValueKind::Text;
    bool isNull = true;
    QString text;      // Text, LongText
    QByteArray bytes;  // Exact, Bit, Binary, HexText; the text of Date, Time, Timestamp
    double number = 0; // Double
    float single = 0;  // Float
};

// Reads column of the current row as a value of the given kind; a value the driver
// cannot convert to that kind is read as text.
void readSourceValue(odbc::Statement& reader, int column, ValueKind kind, SourceValue& value);

// The text MySQL reads as the same date, time or date and time ("2024-02-29",
// "13:45:10", "2024-02-29 13:45:10.25"; zero dates as MySQL keeps them), cut to
// what a date or time column holds; empty when the text is no such value.
QByteArray dateTimeText(ValueKind kind, const QByteArray& text, const QString& targetType);

// The shortest decimal text that reads back to the same value, always with ".".
QByteArray shortestText(double value);
QByteArray shortestText(float value);

} // namespace ilquent
