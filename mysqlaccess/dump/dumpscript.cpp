// The text of a dump script: header, database lines, and per table its structure
// and its rows as INSERT statements.
#include "mysqlaccess/dump/mysqldump.h"

#include "common/commatext/commatext.h"
#include "common/hexliteral/hexliteral.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/utils/backslashtext.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <tuple>

namespace mysqlaccess {
namespace {

constexpr int kLabelWidth = 23;
const QString kHeaderDatePattern = QStringLiteral("yyyy/mm/dd hh:nn:ss");

// A number the server sent that the statement's own parser reads back as the same
// value, so it can go without quotes (two bytes fewer a value for the client and the
// server to read). A negative zero keeps its quotes: unquoted, its minus is an
// operator on 0 and the sign is lost.
bool isPlainNumber(QByteArrayView text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    bool digits = false, nonZero = false;
    const auto mantissa = [&] {
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            digits = true;
            nonZero = nonZero || *p != '0';
        }
    };
    mantissa();
    if (p < end && *p == '.') {
        ++p;
        mantissa();
    }
    if (!digits || (negative && !nonZero))
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        const char* const exponent = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        if (p == exponent)
            return false;
    }
    return p == end;
}

// The pieces appended with one change of size: values are appended by the million,
// and an append of its own costs more than the copy of a short value.
void appendAll(QByteArray& out, std::initializer_list<QByteArrayView> pieces)
{
    const qsizetype start = out.size();
    qsizetype size = start;
    for (const QByteArrayView piece : pieces)
        size += piece.size();
    out.resize(size);
    char* to = out.data() + start;
    for (const QByteArrayView piece : pieces) {
        std::memcpy(to, piece.data(), size_t(piece.size()));
        to += piece.size();
    }
}

QString label(const char* text)
{
    return QString::fromLatin1(text).leftJustified(kLabelWidth, QLatin1Char(' '));
}

// A header value may not end the comment it stands in, nor take more than its line.
QString headerValue(const QString& value)
{
    return BackslashEscaped(value).replace(QStringLiteral("*/"), QStringLiteral("* /"));
}

} // namespace

bool TMySQLDump::ColumnRow::generated() const
{
    // Not the expression defaults MySQL 8 reports as "DEFAULT_GENERATED".
    static const QRegularExpression pattern(QStringLiteral("\\b(virtual|stored|persistent)( generated)?\\b"));
    return pattern.match(extra).hasMatch();
}

void TMySQLDump::WriteHeader()
{
    beginUpdate();
    add(QStringLiteral("/*"));
    add(QStringLiteral("Quarim Dump"));
    add(label("Source Host:") + headerValue(m_source->Host()));
    add(label("Source Server Version:") + headerValue(m_source->ServerVersion()));
    add(label("Source Database:") + headerValue(m_source->DatabaseName()));
    if (has(toDumpToServer) && m_target->Connected()) {
        add(label("Target Host:") + headerValue(m_target->Host()));
        add(label("Target Server Version:") + headerValue(m_target->ServerVersion()));
        add(label("Target Database:") + headerValue(TargetDatabase));
    }
    add(label("Date:") + nowText(kHeaderDatePattern));
    add(QStringLiteral("*/"));
    add(QString());
    // Before the database's name, which a client in another character set would misread.
    if (m_source->IntVer() >= kFirstWithCharacterSets)
        add(QStringLiteral("set names utf8mb4 ;"));
    if (has(toCreateDatabase))
        add(QStringLiteral("create database ") + quoted(TargetDatabase) + databaseDefaults() + QStringLiteral(" ;"));
    if (!has(toDumpToServer) || has(toCreateDatabase))
        add(QStringLiteral("use ") + quoted(TargetDatabase) + QStringLiteral(" ;"));
    // Tables may come before the tables their foreign keys name, and what the
    // server holds must load as it is, whatever mode the reader's session has: a 0
    // in an AUTO_INCREMENT column stays 0, the values' backslash escapes are
    // escapes, an ENUM's error value '' and a SET of two empty members are taken
    // (strict modes refuse them), '' is not NULL. The footer restores both settings.
    add(QStringLiteral("/*!40014 set @old_foreign_key_checks = @@foreign_key_checks, foreign_key_checks = 0 */ ;"));
    add(QStringLiteral("/*!40101 set @old_sql_mode = @@sql_mode, sql_mode = 'NO_AUTO_VALUE_ON_ZERO' */ ;"));
    // TIMESTAMP values are read in UTC (see BeginDump) and so must be read back.
    if (m_source->IntVer() >= kFirstWithTimeZones) {
        add(QStringLiteral("/*!40103 set @old_time_zone = @@time_zone, time_zone = '+00:00' */ ;"));
        // The definitions spell out every TIMESTAMP default (servers from 4.1.2 write
        // them); where the reader's server makes defaults of its own, a column
        // "timestamp not null" would take "default current_timestamp() on update …"
        // and every later UPDATE would rewrite it. MariaDB alone reads /*M!.
        add(QString::fromLatin1(kExplicitDefaultsOn));
    }
    endUpdate();
}

const std::vector<TMySQLDump::ColumnRow>& TMySQLDump::columnRows(const QString& table)
{
    // The structure and the rows of a table read the same description once.
    if (m_columnsTable == table && !m_columnsTable.isNull())
        return m_columns;
    m_columns.clear();
    m_columnsTable = QString();
    const bool charsets = m_source->IntVer() >= kFirstWithCharacterSets;
    TMySQLRowReader reader(*m_source);
    reader.Open((charsets ? QStringLiteral("show full columns from ") : QStringLiteral("show columns from "))
                + sourceQuoted(table));
    const int defaultColumn = reader.IndexOf("Default");
    while (reader.Next()) {
        ColumnRow row;
        row.field = reader.Text("Field");
        row.type = reader.Text("Type");
        if (charsets && !reader.IsNull("Collation"))
            row.collation = reader.Text("Collation");
        row.notNull = reader.Text("Null").toUpper() != QLatin1String("YES");
        row.hasDefault = defaultColumn >= 0 && !reader.IsNull(defaultColumn);
        if (row.hasDefault)
            row.defaultValue = reader.Text("Default");
        row.extra = reader.Text("Extra").toLower();
        row.comment = reader.Text("Comment");
        m_columns.push_back(std::move(row));
    }
    m_columnsTable = table;
    return m_columns;
}

bool TMySQLDump::acceptsDelayed(const QString& table)
{
    static const QStringList engines = {QStringLiteral("MyISAM"),  QStringLiteral("Aria"), QStringLiteral("MEMORY"),
                                        QStringLiteral("ARCHIVE"), QStringLiteral("HEAP"), QStringLiteral("ISAM")};
    return engines.contains(tableStatus(table, false).engine, Qt::CaseInsensitive);
}

QByteArray TMySQLDump::insertHead(const QString& table, const RowSource& source, bool delayed)
{
    QString head = QStringLiteral("insert ") + (delayed ? m_delayedWord : QString()) + QStringLiteral(" into ") + quoted(table);
    // The columns by their names, whatever expression reads them.
    if (!source.partial && !has(toCompleteInsert))
        head += QStringLiteral(" values ");
    else if (m_namingServer->IntVer() < TMySQLServer::kFirstWithBacktickNames)
        head += QStringLiteral(" (") + common::joinCommaText(source.names) + QStringLiteral(") values ");
    else // each name quoted on its own: a list joined into lines would cut a name at its line break
        head += QStringLiteral(" (") + AdmQuoteNames(m_namingServer, source.names) + QStringLiteral(") values ");
    return head.toUtf8();
}

namespace {

// The character set of a text column whose values utf8mb4 may not give back: a byte
// sequence of gb2312, ujis, cp1251, ascii… without a Unicode character of its own
// arrives as "?" (the server's conversion says nothing), and the reloaded value
// would be another. Empty for the Unicode sets, binary and the other types.
QString lossyCharset(const QString& type, const QString& collation)
{
    static const QStringList textTypes = {QStringLiteral("char"), QStringLiteral("varchar"),    QStringLiteral("tinytext"),
                                          QStringLiteral("text"), QStringLiteral("mediumtext"), QStringLiteral("longtext")};
    static const QStringList unicode
        = {QStringLiteral("utf8"),  QStringLiteral("utf8mb3"), QStringLiteral("utf8mb4"), QStringLiteral("ucs2"),
           QStringLiteral("utf16"), QStringLiteral("utf16le"), QStringLiteral("utf32"),   QStringLiteral("binary")};
    const QString typeName = type.section(QLatin1Char('('), 0, 0).section(QLatin1Char(' '), 0, 0).toLower();
    // Every collation's name starts with its character set's and an underscore.
    const QString charset = collation.section(QLatin1Char('_'), 0, 0).toLower();
    if (!textTypes.contains(typeName) || charset.isEmpty() || unicode.contains(charset))
        return {};
    for (const QChar c : charset)
        if (!c.isLetterOrNumber() || c.unicode() > 0x7f)
            return {};
    return charset;
}

bool isEnum(const QString& type)
{
    return type.startsWith(QLatin1String("enum("), Qt::CaseInsensitive);
}

// Whether a column type is an ENUM none of whose members is '' ("enum('a','b')").
bool enumWithoutEmptyMember(const QString& type)
{
    if (!isEnum(type))
        return false;
    // Each member in quotes, a quote inside doubled, members separated by commas.
    for (qsizetype i = 5; i < type.size() && type.at(i) == u'\'';) {
        qsizetype end = i + 1;
        while (end < type.size() && (type.at(end) != u'\'' || (end + 1 < type.size() && type.at(end + 1) == u'\'')))
            end += type.at(end) == u'\'' ? 2 : 1;
        if (end == i + 1)
            return false;
        i = end + 2; // past the closing quote and the comma
    }
    return true;
}

} // namespace

TMySQLDump::RowSource TMySQLDump::rowSource(const QString& table)
{
    RowSource source;
    QStringList names, expressions, ownBytes, errorFlags;
    const bool charsets = m_source->IntVer() >= kFirstWithCharacterSets;
    for (const ColumnRow& row : columnRows(table)) {
        // The server computes generated columns and refuses values for them;
        // invisible ones are left out of "select *".
        if (row.generated()) {
            source.partial = true;
            source.generated << row.field;
            continue;
        }
        source.partial = source.partial || row.invisible();
        // The server's text of a FLOAT has six digits, too few to read back the
        // same value; as a double it is exact.
        const bool single = row.type.startsWith(QLatin1String("float"), Qt::CaseInsensitive);
        source.names << row.field;
        names << sourceQuoted(row.field);
        expressions << (single ? QStringLiteral("(") + sourceQuoted(row.field) + QStringLiteral(" * 1e0)")
                               : sourceQuoted(row.field));
        source.singles.push_back(single);
        const bool withoutEmpty = enumWithoutEmptyMember(row.type);
        const bool flagged = isEnum(row.type) && !withoutEmpty;
        source.emptyErrorValue.push_back(withoutEmpty);
        source.errorValueFlagged.push_back(flagged);
        if (flagged)
            errorFlags << QStringLiteral("(%1 + 0 = 0)").arg(sourceQuoted(row.field));
        // The bytes come only where the text would not give them back, NULL elsewhere.
        const QString charset = charsets ? lossyCharset(row.type, row.collation) : QString();
        source.ownBytesCharsets << charset;
        if (!charset.isEmpty()) {
            const QString column = sourceQuoted(row.field);
            ownBytes << QStringLiteral("nullif(cast(%1 as binary), cast(convert(convert(%1 using utf8mb4) using %2) as binary))")
                            .arg(column, charset);
        }
    }
    const bool anySingle = std::find(source.singles.begin(), source.singles.end(), true) != source.singles.end();
    const QString from = QStringLiteral(" from ") + sourceQuoted(table) + QStringLiteral(" ;");
    const QString all = QStringLiteral("select *") + from;
    // After the values: the bytes of some, then which flagged ENUM holds its error value.
    const QStringList extra = ownBytes + errorFlags;
    const bool listed = source.partial || !extra.isEmpty();
    source.binarySelect = listed ? QStringLiteral("select ") + (names + extra).join(QStringLiteral(", ")) + from : all;
    source.select
        = !listed && !anySingle ? all : QStringLiteral("select ") + (expressions + extra).join(QStringLiteral(", ")) + from;
    // Every column computed by the server: the rows are still there to count, each
    // written as "()".
    if (names.isEmpty())
        source.binarySelect = source.select = QStringLiteral("select 1") + from;
    return source;
}

bool TMySQLDump::appendEscaped(QByteArray& out, QByteArrayView bytes, common::Utf8 check)
{
    if (m_plainEscape)
        return common::appendBackslashEscaped(out, bytes, check);
    if (check == common::Utf8::WellFormed && !common::isWellFormedUtf8(bytes))
        return false;
    out += m_source->EscapeBytes(bytes);
    return true;
}

void TMySQLDump::FieldValueText(QByteArray& out, const ColumnInfo& column, const char* value, unsigned long length)
{
    // Values are separated by a comma alone: a blank after each would add a tenth to
    // a script of short values, all of it read by the client and the server again.
    if (!value) {
        out += "null,";
        return;
    }
    const QByteArrayView bytes(value, static_cast<qsizetype>(length));
    const bool charsets = m_source->IntVer() >= kFirstWithCharacterSets;
    const auto hex = [&](bool textCharset) {
        if (length == 0) {
            out += "'',";
            return;
        }
        if (textCharset)
            out += "_utf8mb4 ";
        common::appendHexLiteral(out, bytes, common::HexDigits::Upper,
                                 charsets ? common::HexForm::Quoted : common::HexForm::ZeroX);
        out += ',';
    };
    switch (column.type) {
    case mysqltype::kDecimal:
    case mysqltype::kNewDecimal:
    case mysqltype::kFloat:
    case mysqltype::kDouble:
        if (isPlainNumber(bytes)) {
            appendAll(out, {bytes, ","});
            return;
        }
        [[fallthrough]];
    case mysqltype::kTimestamp:
    case mysqltype::kDate:
    case mysqltype::kTime:
    case mysqltype::kDateTime:
    case mysqltype::kYear:
    case mysqltype::kNewDate:
        appendAll(out, {"'", bytes, "',"});
        return;
    case mysqltype::kTiny:
    case mysqltype::kShort:
    case mysqltype::kLong:
    case mysqltype::kLongLong:
    case mysqltype::kInt24:
        appendAll(out, {bytes, ","});
        return;
    case mysqltype::kNull:
        return;
    case mysqltype::kVarchar:
    case mysqltype::kEnum:
    case mysqltype::kSet:
    case mysqltype::kVarString:
    case mysqltype::kString:
        if (charsets && column.charsetNr == kBinaryCharset) {
            hex(false);
            return;
        }
        out += '\'';
        std::ignore = appendEscaped(out, bytes, common::Utf8::Any);
        out += "',";
        return;
    case mysqltype::kTinyBlob:
    case mysqltype::kMediumBlob:
    case mysqltype::kLongBlob:
    case mysqltype::kBlob:
        // Text arrives in the connection's utf8mb4, so as a quoted string it is the
        // same value as in hex, at half the size for the client and the server to
        // read; anything not well-formed stays in hex, byte for byte.
        if (charsets && column.charsetNr != kBinaryCharset) {
            const qsizetype start = out.size();
            out += '\'';
            if (appendEscaped(out, bytes, common::Utf8::WellFormed)) {
                out += "',";
                return;
            }
            out.resize(start);
        }
        hex(charsets && column.charsetNr != kBinaryCharset);
        return;
    case mysqltype::kBit:
    case mysqltype::kGeometry:
        hex(false);
        return;
    default:
        std::ignore = appendEscaped(out, bytes, common::Utf8::Any);
        out += ',';
        return;
    }
}

void TMySQLDump::OwnCharsetValueText(QByteArray& out, const QString& charset, QByteArrayView bytes)
{
    // In its own character set, byte for byte, whatever the script's.
    out += '_';
    out += charset.toLatin1();
    out += ' ';
    common::appendHexLiteral(out, bytes, common::HexDigits::Upper, common::HexForm::Quoted);
    out += ',';
}

} // namespace mysqlaccess
