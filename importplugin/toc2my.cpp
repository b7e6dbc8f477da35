#include "importplugin/toc2my.h"

#include "common/hexliteral/hexliteral.h"
#include "importplugin/catalog.h"
#include "importplugin/myconsts.h"
#include "importplugin/targetfit.h"
#include "mysqlaccess/model/keywordtexts.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"

#include "mysqlaccess/utils/backslashtext.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace ilquent {

using namespace mysqlaccess;

namespace {

constexpr int kMaxCharLength = 255;
constexpr int kDefaultCharLength = 255;
// Longer varchars cannot hold their characters within a row; longtext can.
constexpr int kMaxVarcharCharacters = 16383;
constexpr int kMaxRowBytes = 65535;
constexpr int kBytesPerCharacter = 4; // utf8mb4
constexpr int kVarcharLengthBytes = 2;
constexpr int kOtherColumnBytes = 8; // a generous guess for numbers, dates and blob pointers
constexpr int kMaxDecimalDigits = 65;
constexpr int kMaxDecimalScale = 38;
constexpr int kMaxFractionDigits = 6;

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
}

bool isIntegerType(const QString& name)
{
    return isOneOf(name, {kTypeTinyint, kTypeSmallint, kTypeMediumint, kTypeInt, kTypeInteger, kTypeBigint});
}

int rowBytes(const TmyColumn& column)
{
    if (column.TypeName == QLatin1String(kTypeChar))
        return column.Length * kBytesPerCharacter;
    if (column.TypeName == QLatin1String(kTypeVarchar))
        return column.Length * kBytesPerCharacter + kVarcharLengthBytes;
    return kOtherColumnBytes;
}

} // namespace

Toc2my::Toc2my(mysqlaccess::MySqlClient& client)
    : m_client(client)
{
}

Toc2my::~Toc2my() = default;

QString Toc2my::TypeMap(int dataType)
{
    if (dataType >= SQL_INTERVAL_YEAR && dataType <= SQL_INTERVAL_MINUTE_TO_SECOND)
        return latin(kTypeVarchar);
    switch (dataType) {
    case SQL_CHAR:
        return latin(kTypeChar);
    case SQL_NUMERIC:
        return latin(kTypeNumeric);
    case SQL_DECIMAL:
        return latin(kTypeDecimal);
    case SQL_INTEGER:
        return latin(kTypeInteger);
    case SQL_SMALLINT:
        return latin(kTypeSmallint);
    case SQL_FLOAT:
        return latin(kTypeDouble); // ODBC's FLOAT is double precision
    case SQL_REAL:
        return latin(kTypeFloat);
    case SQL_DOUBLE:
        return latin(kTypeDouble);
    case SQL_DATE:
        return latin(kTypeDate);
    case SQL_TIME:
        return latin(kTypeTime);
    // A MySQL timestamp holds 1970 to 2038 only and updates itself.
    case SQL_TIMESTAMP:
        return latin(kTypeDatetime);
    case SQL_VARCHAR:
        return latin(kTypeVarchar);
    case SQL_TYPE_DATE:
        return latin(kTypeDate);
    case SQL_TYPE_TIME:
        return latin(kTypeTime);
    case SQL_TYPE_TIMESTAMP:
        return latin(kTypeDatetime);
    case SQL_LONGVARCHAR:
        return latin(kTypeLongtext);
    case SQL_BINARY:
        return latin(kTypeLongblob);
    case SQL_VARBINARY:
        return latin(kTypeLongblob);
    case SQL_LONGVARBINARY:
        return latin(kTypeLongblob);
    case SQL_BIGINT:
        return latin(kTypeBigint);
    case SQL_TINYINT:
        return latin(kTypeTinyint);
    case SQL_BIT:
        return latin(kTypeChar);
    case SQL_WCHAR:
        return latin(kTypeChar);
    case SQL_WVARCHAR:
        return latin(kTypeVarchar);
    case SQL_WLONGVARCHAR:
        return latin(kTypeLongtext);
    case SQL_GUID:
        return latin(kTypeVarchar);
    default:
        return {};
    }
}

void Toc2my::Clear()
{
    Sources.Clear();
    Targets.Clear();
}

void Toc2my::Prepare(Catalog& catalog, const QStringList& names)
{
    Clear();
    SourceDbms = catalog.connection().infoText(SQL_DBMS_NAME);
    ReadCatalog(catalog, names);
    Convert();
}

void Toc2my::ReadCatalog(Catalog& catalog, const QStringList& names)
{
    // Catalog errors shorten the source model without a message.
    try {
        for (const QString& name : names) {
            const CatalogTable* found = catalog.find(name);
            if (!found)
                continue;
            TocTable& table = Sources.Add();
            table.Name = found->name;
            table.Remarks = found->remarks;
            try {
                catalog.readColumns(*found, table);
            } catch (const std::exception& e) {
                table.CatalogError = QString::fromLocal8Bit(e.what());
            }
            try {
                catalog.readIndexes(*found, table);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
}

void Toc2my::Convert()
{
    Targets.Clear();
    for (const TocTable& source : Sources) {
        TmyTable& table = Targets.Add();
        table.Name = leftCharacters(source.Name, kMaxIdentifierLength);
        table.SourceName = source.Name;
        table.Comment = leftCharacters(source.Remarks, kMaxTableCommentLength);
        for (const TocColumn& sourceColumn : source.Columns) {
            TmyColumn& column = table.Columns.Add();
            column.SourceName = sourceColumn.Name;
            ConvertColumn(sourceColumn, column);
        }
        for (const TocIndex& sourceIndex : source.Indexes)
            ConvertIndex(sourceIndex, table.Indexes.Add());
        keyColumnsNotNull(table);
        widenForServer(table);
    }
}

void Toc2my::ConvertColumn(const TocColumn& source, TmyColumn& target) const
{
    target.Name = leftCharacters(source.Name, kMaxIdentifierLength);
    target.TypeName = TypeMap(source.DataType);
    target.Length = 0;
    target.Decimals = 0;
    const int type = source.DataType;
    switch (type) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        if (source.Radix == 10) {
            target.Length = source.Precision;
            target.Decimals = source.Scale;
        }
        if ((type == SQL_NUMERIC || type == SQL_DECIMAL)
            && (target.Length > kMaxDecimalDigits || target.Decimals > kMaxDecimalScale)) {
            target.Narrowed = QStringLiteral("%1(%2,%3) is created as %1(%4,%5); values with more digits are not stored")
                                  .arg(target.TypeName)
                                  .arg(target.Length)
                                  .arg(target.Decimals)
                                  .arg(std::min(target.Length, kMaxDecimalDigits))
                                  .arg(std::min(target.Decimals, kMaxDecimalScale));
            target.Length = std::min(target.Length, kMaxDecimalDigits);
            target.Decimals = std::min(target.Decimals, kMaxDecimalScale);
        }
        break;
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
        if (source.Radix == 10)
            target.Length = source.Precision;
        target.Unsigned = source.TypeName.contains(QLatin1String(kKeywordUnsigned), Qt::CaseInsensitive);
        // SQLite stores every integer in up to 8 bytes, whatever the column's declared type.
        if (SourceDbms.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
            target.TypeName = latin(kTypeBigint);
            target.Length = 0;
        }
        break;
    case SQL_TIME:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        // SQLite keeps a time as any text, so its driver's scale means nothing: the
        // target takes all the digits MySQL can, and a value with more is named.
        if (SourceDbms.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
            target.Decimals = kMaxFractionDigits;
        else
            SetFractionDigits(target, source.Scale);
        // SQLite's declared types are names only; a server's timestamp is a type of its own.
        if (source.TypeName.startsWith(QLatin1String("timestamp"), Qt::CaseInsensitive)
            && SourceDbms.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
            target.Changed = QStringLiteral("timestamp is created as datetime, which keeps every value as it was read, "
                                            "in any time zone, without updating itself");
        break;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_GUID:
    case SQL_WVARCHAR:
    case SQL_WCHAR:
        target.Length = source.Precision;
        break;
    case SQL_BIT:
        target.Length = 1;
        break;
    default:
        if (type >= SQL_INTERVAL_YEAR && type <= SQL_INTERVAL_MINUTE_TO_SECOND)
            target.Length = source.Precision;
        break;
    }
    // Lengths the server refuses.
    if (target.TypeName == QLatin1String(kTypeChar) && target.Length > kMaxCharLength)
        target.TypeName = latin(kTypeVarchar);
    if (target.TypeName == QLatin1String(kTypeVarchar) && target.Length > kMaxVarcharCharacters) {
        target.TypeName = latin(kTypeLongtext);
        target.Length = 0;
    }
    target.Nullable = source.Nullable == SQL_NULLABLE;
}

void Toc2my::keyColumnsNotNull(TmyTable& table)
{
    // A primary key's columns are never NULL in the source either (SQLite's catalog
    // calls its rowid alias nullable); the server takes a key only over NOT NULL.
    for (const TmyIndex& index : table.Indexes) {
        if (index.Name.compare(QLatin1String(kKeywordPrimary), Qt::CaseInsensitive) != 0)
            continue;
        for (const TmyIndexColumn& keyColumn : index.Columns)
            for (TmyColumn& column : table.Columns)
                if (column.Name == keyColumn.Name && column.Nullable) {
                    column.Nullable = false;
                    column.Changed = QStringLiteral("nullable in the source's catalog, created NOT NULL as the primary key");
                }
    }
}

void Toc2my::SetFractionDigits(TmyColumn& column, int digits)
{
    // The target keeps the source's fractions of a second, up to MySQL's microseconds.
    if (digits <= column.Decimals)
        return;
    column.Decimals = std::min(digits, kMaxFractionDigits);
    if (digits > kMaxFractionDigits)
        column.Narrowed = QStringLiteral("%1 digits of a second are created as %2; a value's further digits are not stored")
                              .arg(digits)
                              .arg(kMaxFractionDigits);
}

void Toc2my::widenForServer(TmyTable& table) const
{
    auto total = [&] {
        int bytes = 0;
        for (const TmyColumn& column : table.Columns)
            bytes += rowBytes(column);
        return bytes;
    };
    while (total() > kMaxRowBytes) {
        TmyColumn* longest = nullptr;
        for (TmyColumn& column : table.Columns)
            if (column.TypeName == QLatin1String(kTypeVarchar) && (!longest || column.Length > longest->Length))
                longest = &column;
        if (!longest)
            return;
        longest->TypeName = latin(kTypeLongtext);
        longest->Length = 0;
    }
}

void Toc2my::ConvertIndex(const TocIndex& source, TmyIndex& target) const
{
    target.Name = leftCharacters(source.Name, kMaxIdentifierLength);
    target.Unique = source.Unique;
    for (const QString& column : source.Columns)
        target.Columns.Add().Name = leftCharacters(column, kMaxIdentifierLength);
}

QString Toc2my::BuildCreateTable(const TmyTable& table) const
{
    const QString head = QString::asprintf(kFormat3, kKeywordCreate, kKeywordTable, QuoteIdent(table.Name).toUtf8().constData());
    QString columns;
    for (const TmyColumn& column : table.Columns)
        columns += BuildColumnDef(column) + QStringLiteral(", ");
    columns.chop(2);
    QString indexes;
    for (const TmyIndex& index : table.Indexes)
        indexes += BuildIndexDef(index) + QStringLiteral(", ");
    indexes.chop(2);
    QString result = head + latin(kOpenParenthesis) + columns;
    if (!indexes.isEmpty())
        result += QStringLiteral(" ,") + indexes;
    return result + latin(kCloseParenthesis) + latin(kSemicolon);
}

QString Toc2my::BuildColumnDef(const TmyColumn& column) const
{
    QString result = QuoteIdent(column.Name) + QLatin1Char(' ') + column.TypeName;
    const QString& type = column.TypeName;
    if (isOneOf(type, {kTypeChar, kTypeVarchar})) {
        result += InParentheses(QString::number(column.Length == 0 ? kDefaultCharLength : column.Length));
    } else if (isIntegerType(type)) {
        if (column.Length != 0)
            result += InParentheses(QString::number(column.Length));
        if (column.Unsigned)
            result += SpaceBefore(latin(kKeywordUnsigned));
    } else if (isOneOf(type, {kTypeDecimal, kTypeNumeric})) {
        // Without its scale a decimal would still need its precision: the server's
        // default of 10 digits would cut larger values.
        if (column.Length != 0)
            result += InParentheses(QString::number(column.Length) + latin(kComma) + QString::number(column.Decimals));
    } else if (isOneOf(type, {kTypeTime, kTypeDatetime, kTypeTimestamp})) {
        if (column.Decimals != 0)
            result += InParentheses(QString::number(column.Decimals));
    }
    // A real, double or float gets no (M,D): the server would round every value to D decimals.
    if (!column.Nullable)
        result += SpaceBefore(latin(kKeywordNotNull));
    return result;
}

QString Toc2my::BuildIndexDef(const TmyIndex& index) const
{
    QStringList columns;
    for (const TmyIndexColumn& column : index.Columns)
        columns.append(QuoteIdent(column.Name));
    const QString columnList = QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + latin(kCloseParenthesis);
    if (index.Name.compare(QLatin1String(kKeywordPrimary), Qt::CaseInsensitive) == 0)
        return latin(kKeywordPrimaryKey) + columnList;
    QString result = latin(kKeywordIndex) + QLatin1Char(' ') + QuoteIdent(index.Name);
    if (index.Unique)
        result = latin(kKeywordUnique) + QLatin1Char(' ') + result;
    return result + columnList;
}

QByteArray Toc2my::escaped(const QString& text) const
{
    return m_client.escape(nullptr, text.toUtf8());
}

namespace {

// A driver's number text goes into the statement unquoted only when it is a number.
bool isNumberText(const QByteArray& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(QString::fromLatin1(text)).hasMatch();
}

bool isUtf8(const QByteArray& bytes)
{
    return QByteArrayView(bytes).isValidUtf8();
}

QByteArray quoted(const QByteArray& text)
{
    return '\'' + text + '\'';
}

} // namespace

QByteArray Toc2my::FormatValue(const SourceValue& value, const TmyColumn& column, QString* problem) const
{
    // A value that cannot be stored goes in as NULL; the caller logs why.
    if (value.isNull)
        return QByteArray(kKeywordNull) + ", ";
    QString why;
    const QByteArray literal = literalOf(value, column, why);
    if (!why.isEmpty()) {
        if (problem)
            *problem = why;
        return QByteArray(kKeywordNull) + ", ";
    }
    return literal + ", ";
}

namespace {

ValueKind temporalKindOf(const TmyColumn& column)
{
    if (column.TypeName == QLatin1String(kTypeDate))
        return ValueKind::Date;
    if (column.TypeName == QLatin1String(kTypeTime))
        return ValueKind::Time;
    return ValueKind::Timestamp;
}

bool isNumberTarget(TargetClass target)
{
    return target == TargetClass::Integer || target == TargetClass::Floating || target == TargetClass::Decimal;
}

QString shownNumber(const QByteArray& text)
{
    return isNumberText(text) ? QString::fromLatin1(text) : shownText(QString::fromUtf8(text));
}

// The UTF-8 of text in UTF-16 (_utf16le or big-endian _utf16); none for broken
// text or another character set.
std::optional<QByteArray> utf8OfUtf16(const QByteArray& bytes, const QByteArray& introducer)
{
    if (introducer != "_utf16le" && introducer != "_utf16")
        return std::nullopt;
    QStringDecoder decoder(introducer == "_utf16le" ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text.toUtf8();
}

// The number's own text when the column holds it unchanged.
QByteArray numberLiteral(const QByteArray& text, const TmyColumn& column, QString& problem)
{
    if (numberFits(text, column))
        return text;
    problem = shownNumber(text);
    return {};
}

// The text of a double for a column that is not floating: integral values as
// integers, others without an exponent.
QByteArray plainText(double number)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    return QByteArray(buffer, result.ptr - buffer);
}

} // namespace

QByteArray Toc2my::textInColumn(const QByteArray& utf8, const TmyColumn& column, QString& problem) const
{
    const int limit = characterLimit(column);
    if (limit >= 0 && utf8Characters(utf8) > limit) {
        problem = shownText(QString::fromUtf8(utf8));
        return {};
    }
    return quoted(m_client.escape(nullptr, utf8));
}

QByteArray Toc2my::charsetTextLiteral(const QByteArray& bytes, const QByteArray& introducer, const TmyColumn& column,
                                      QString& problem) const
{
    const TargetClass target = targetClassOf(column);
    if (target == TargetClass::Blob)
        return bytes.isEmpty() ? QByteArray("''") : BinaryToHex(bytes.constData(), bytes.size()).toLatin1();
    const bool utf8 = introducer.startsWith("_utf8") && isUtf8(bytes);
    if (isNumberTarget(target) || target == TargetClass::Temporal) {
        // A date in a text store, or a text where a number belongs (SQLite keeps
        // what it cannot convert): read as the UTF-8 it is or becomes.
        const std::optional<QByteArray> text = utf8 ? std::optional<QByteArray>(bytes) : utf8OfUtf16(bytes, introducer);
        if (!text) {
            problem = QString::fromLatin1(common::hexLiteral(bytes.left(60)));
            return {};
        }
        SourceValue value;
        value.isNull = false;
        value.kind = isNumberTarget(target) ? ValueKind::Exact : temporalKindOf(column);
        value.bytes = *text;
        return literalOf(value, column, problem);
    }
    if (bytes.isEmpty())
        return "''";
    // UTF-8 goes as the escaped text it is (a NUL as \0); bytes that are no UTF-8
    // would cost the server the whole row; UTF-16 in its own character set, for the
    // server to convert.
    if (utf8)
        return textInColumn(bytes, column, problem);
    if (introducer.startsWith("_utf8")) {
        problem = QString::fromLatin1(common::hexLiteral(bytes.left(60)));
        return {};
    }
    return introducer + " " + common::hexLiteral(bytes);
}

QByteArray Toc2my::literalOf(const SourceValue& value, const TmyColumn& column, QString& problem) const
{
    const TargetClass target = targetClassOf(column);
    switch (value.kind) {
    case ValueKind::Text:
    case ValueKind::LongText: {
        // Half of a surrogate pair has no UTF-8 form; it would arrive as U+FFFD.
        if (!QStringView(value.text).isValidUtf16()) {
            problem = QStringLiteral("with a broken character");
            return {};
        }
        const QByteArray utf8 = value.text.toUtf8();
        if (value.kind == ValueKind::LongText && target == TargetClass::Text && characterLimit(column) < 0)
            return utf8.isEmpty() ? QByteArray("''") : "_utf8mb4 " + BinaryToHex(utf8.constData(), utf8.size()).toLatin1();
        return charsetTextLiteral(utf8, "_utf8mb4", column, problem);
    }
    case ValueKind::CharsetText:
        return charsetTextLiteral(value.bytes, m_textIntroducer, column, problem);
    case ValueKind::Bit:
        return quoted(value.bytes.trimmed() == "0" || value.bytes.isEmpty() ? "0" : "1");
    case ValueKind::Exact:
        if (isNumberTarget(target))
            return numberLiteral(value.bytes, column, problem);
        if (target == TargetClass::Temporal) {
            problem = shownNumber(value.bytes);
            return {};
        }
        if (target == TargetClass::Text)
            return textInColumn(value.bytes, column, problem);
        return isNumberText(value.bytes) ? value.bytes : quoted(m_client.escape(nullptr, value.bytes));
    case ValueKind::Double:
    case ValueKind::Float: {
        // A float is written as the double it is, which reads back as that float.
        const double number = value.kind == ValueKind::Double ? value.number : double(value.single);
        // MySQL stores no infinity and no NaN.
        if (!std::isfinite(number)) {
            problem = QString::number(number);
            return {};
        }
        const QByteArray text = shortestText(number);
        switch (target) {
        case TargetClass::Floating:
            if (column.TypeName == QLatin1String(kTypeFloat) && double(float(number)) != number) {
                problem = QString::fromLatin1(text);
                return {};
            }
            return text;
        case TargetClass::Integer:
        case TargetClass::Decimal:
            if (!numberFits(plainText(number), column)) {
                problem = QString::fromLatin1(text);
                return {};
            }
            return plainText(number);
        case TargetClass::Temporal:
            problem = QString::fromLatin1(text);
            return {};
        case TargetClass::Text:
            return textInColumn(text, column, problem);
        case TargetClass::Blob:
            return quoted(text);
        case TargetClass::Other:
            return text;
        }
        return text;
    }
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::Timestamp: {
        if (target == TargetClass::Text)
            return textInColumn(value.bytes, column, problem);
        const QByteArray text = dateTimeText(value.kind, value.bytes, column.TypeName);
        if (text.isEmpty() || target != TargetClass::Temporal || !fractionFits(text, column)) {
            problem = shownText(QString::fromUtf8(value.bytes));
            return {};
        }
        return quoted(text);
    }
    case ValueKind::Binary:
        if (target == TargetClass::Blob || target == TargetClass::Other)
            return value.bytes.isEmpty() ? QByteArray("''") : BinaryToHex(value.bytes.constData(), value.bytes.size()).toLatin1();
        problem = QString::fromLatin1(common::hexLiteral(value.bytes.left(60)));
        return {};
    case ValueKind::SqliteTagged:
        break;
    }
    problem = shownText(QString::fromLatin1(value.bytes));
    return {};
}

} // namespace ilquent
