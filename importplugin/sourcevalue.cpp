#include "importplugin/sourcevalue.h"

#include "importplugin/odbc/odbc.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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
    case ValueKind::CharsetText:
        return reader.getBytes(column, value.bytes);
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::Timestamp:
    case ValueKind::SqliteTagged:
        return reader.getChars(column, value.bytes);
    }
    return false;
}

bool isTextKind(ValueKind kind)
{
    return kind == ValueKind::Text || kind == ValueKind::LongText || kind == ValueKind::CharsetText;
}

template<typename Number>
bool parseWhole(QByteArrayView text, Number& number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

// The bits sqliteTaggedExpression shifts a real's mantissa by.
constexpr int kRealScaleBits = 60;

// "<mantissa>p<power of two + 60>", "inf", "-inf" or "0": every double exactly.
bool exactReal(QByteArrayView text, double& number)
{
    if (text == "inf" || text == "-inf") {
        number = text.front() == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    const qsizetype p = text.indexOf('p');
    if (p < 0)
        return parseWhole(text, number);
    qint64 mantissa = 0;
    int power = 0;
    if (!parseWhole(text.first(p), mantissa) || !parseWhole(text.sliced(p + 1), power))
        return false;
    // The mantissa has at most 53 significant bits, so both steps are exact.
    number = std::ldexp(double(mantissa), power - kRealScaleBits);
    return true;
}

// SQLite's quote() of a real: its decimal text, or Inf and -Inf.
bool quotedReal(QByteArrayView text, double& number)
{
    if (text.compare("Inf", Qt::CaseInsensitive) == 0 || text.compare("-Inf", Qt::CaseInsensitive) == 0)
        return exactReal(text.front() == '-' ? QByteArrayView("-inf") : QByteArrayView("inf"), number);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc::result_out_of_range)
        return exactReal(text.front() == '-' ? QByteArrayView("-inf") : QByteArrayView("inf"), number);
    return error == std::errc() && end == text.data() + text.size();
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
    value.approximate = false;
    try {
        value.isNull = !readTyped(reader, column, value);
    } catch (const odbc::OdbcError&) {
        // A value the driver cannot convert (a malformed date in a text store) keeps its text.
        value.kind = ValueKind::Text;
        value.isNull = !reader.getWide(column, value.text);
    }
}

void decodeSourceValue(SourceValue& value, ValueKind declared)
{
    if (value.kind == ValueKind::SqliteTagged && !value.isNull && !decodeSqliteValue(value.bytes, declared, value)) {
        // Not what the expression gives (a driver that rewrote it): shown as it came.
        value.kind = ValueKind::Text;
        value.text = QString::fromLatin1(value.bytes);
    }
}

QString sqliteTaggedExpression(const QString& column, bool exactReals, bool utf8Database)
{
    // e, log2 cut to an integer, is within one of the real's exponent, so
    // x * 2^(60 - e) is an integer below 2^62: x = that * 2^(e - 60) exactly. A real
    // below 2^-900 is first made 2^600 times larger, so that no power overflows.
    const QString exponent = QStringLiteral("cast(log2(abs(%1)) as integer)");
    const QString normal
        = QStringLiteral("'r' || cast(%1 * pow(2, 60 - %2) as integer) || 'p' || %2").arg(column, exponent.arg(column));
    const QString scaled = QStringLiteral("(%1 * pow(2, 600))").arg(column);
    const QString tiny
        = QStringLiteral("'r' || cast(%1 * pow(2, 60 - %2) as integer) || 'p' || (%2 - 600)").arg(scaled, exponent.arg(scaled));
    const QString real = exactReals ? QStringLiteral("case when abs(%1) = 9e999 then (case when %1 > 0 then 'rinf' else "
                                                     "'r-inf' end) when %1 = 0 then 'r0' when abs(%1) >= pow(2, -900) "
                                                     "then %2 else %3 end")
                                          .arg(column, normal, tiny)
                                    : QStringLiteral("'q' || quote(%1)").arg(column);
    // The driver cuts a text at its first NUL; in hex it comes whole (in a UTF-16
    // database in its own bytes). Hex costs both sides twice the bytes, so a text
    // the driver can give unchanged comes as it is.
    const QString text = utf8Database
        ? QStringLiteral("case when instr(%1, char(0)) > 0 then 't' || hex(%1) else 's' || %1 end").arg(column)
        : QStringLiteral("'t' || hex(%1)").arg(column);
    // An integer, the commonest value, comes bare: its first character is no tag.
    return QStringLiteral("case typeof(%1) when 'integer' then %1 when 'real' then %2 "
                          "when 'text' then %3 when 'blob' then 'b' || hex(%1) end")
        .arg(column, real, text);
}

bool decodeSqliteValue(const QByteArray& tagged, ValueKind declared, SourceValue& value)
{
    if (tagged.isEmpty())
        return false;
    const QByteArrayView rest = QByteArrayView(tagged).sliced(1);
    value.isNull = false;
    value.approximate = false;
    switch (tagged.front()) {
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        value.kind = ValueKind::Exact;
        value.bytes = tagged;
        return true;
    case 'r':
        value.kind = ValueKind::Double;
        return exactReal(rest, value.number);
    case 'q':
        value.kind = ValueKind::Double;
        value.approximate = true;
        return quotedReal(rest, value.number);
    case 't':
        // In the database's encoding; a date in it is read for its target column.
        value.kind = ValueKind::CharsetText;
        value.bytes = QByteArray::fromHex(rest.toByteArray());
        return true;
    case 's': {
        value.kind = ValueKind::CharsetText;
        // In place when tagged is value's own: a new array for every text would
        // be grown again by the next row's read.
        if (&tagged == &value.bytes) {
            const qsizetype size = rest.size();
            char* bytes = value.bytes.data();
            std::memmove(bytes, bytes + 1, std::size_t(size));
            value.bytes.resize(size);
        } else {
            value.bytes = rest.toByteArray();
        }
        return true;
    }
    case 'b':
        // A blob in a text column is that column's text in its bytes.
        value.kind = isTextKind(declared) ? ValueKind::CharsetText : ValueKind::Binary;
        value.bytes = QByteArray::fromHex(rest.toByteArray());
        return true;
    default:
        return false;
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
