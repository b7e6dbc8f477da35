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
    Float,  // single precision, written as the double it is
    // Dates and times are read as the driver's text and checked here, so a value
    // the driver cannot convert is told apart from NULL.
    Date,
    Time,
    Timestamp,
    Binary,      // 0x-hex
    LongText,    // _utf8mb4 0x-hex, so a target in another character set converts
    CharsetText, // the bytes of a text in the source's character set (a NUL inside kept)
    // A SQLite value as the engine's own expression gives it: its storage class
    // and an exact text, decoded on reading into one of the kinds above.
    SqliteTagged,
};

ValueKind valueKindOf(SQLSMALLINT dataType);

// One value of a source row as the reader gives it.
struct SourceValue {
    ValueKind kind = ValueKind::Text;
    bool isNull = true;
    QString text;      // Text, LongText
    QByteArray bytes;  // Exact, Bit, Binary, CharsetText; the text of Date, Time, Timestamp
    double number = 0; // Double
    float single = 0;  // Float
    // A real SQLite could give only as its own decimal text, which may be off in
    // the last digit.
    bool approximate = false;
};

// Reads column of the current row as a value of the given kind; a value the driver
// cannot convert to that kind is read as text. A SqliteTagged value stays as it came,
// for decodeSourceValue.
void readSourceValue(odbc::Statement& reader, int column, ValueKind kind, SourceValue& value);

// A SqliteTagged value decoded for a column of the declared kind (one that is no
// tagged value as the text it is); any other value stays as it is.
void decodeSourceValue(SourceValue& value, ValueKind declared);

// The SQLite expression that gives column (quoted) as a SqliteTagged value: an
// integer as it is; "r" and a real as <integer>p<e>, that integer times 2^(e - 60)
// (or inf, -inf, 0); "t" or "b" and the hex digits of a text's or blob's bytes;
// NULL for NULL. Without SQLite's log2 and pow (exact), "q" and the real as SQLite
// quotes it. In a UTF-8 database a text without a NUL comes as "s" and its bytes.
QString sqliteTaggedExpression(const QString& column, bool exactReals, bool utf8Database);

// A tagged value decoded for a column of the declared kind; false when the text is
// no tagged value.
bool decodeSqliteValue(const QByteArray& tagged, ValueKind declared, SourceValue& value);

// The shortest decimal text that reads back to the same value, always with ".".
QByteArray shortestText(double value);
QByteArray shortestText(float value);

} // namespace ilquent
