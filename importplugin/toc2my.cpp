#include "importplugin/toc2my.h"

#include "importplugin/catalog.h"
#include "importplugin/myconsts.h"
#include "importplugin/odbc/odbc.h"
#include "importplugin/targetfit.h"
#include "importplugin/valueliteral.h"
#include "mysqlaccess/model/keywordtexts.h"

#include <algorithm>
#include <utility>
#include <vector>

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

// The floating type of a column the driver reports as a decimal (a float(M,D)
// or double(M,D)); empty for any other.
QString floatingTypeOf(const TocColumn& source)
{
    if (source.DataType != SQL_NUMERIC && source.DataType != SQL_DECIMAL)
        return {};
    const QString name = source.TypeName.trimmed().toLower();
    if (name.startsWith(QLatin1String(kTypeFloat)))
        return latin(kTypeFloat);
    if (name.startsWith(QLatin1String(kTypeDouble)) || name.startsWith(QLatin1String(kTypeReal)))
        return latin(kTypeDouble);
    return {};
}

bool isIntegerType(const QString& name)
{
    return isOneOf(name, {kTypeTinyint, kTypeSmallint, kTypeMediumint, kTypeInt, kTypeInteger, kTypeBigint});
}

// The declared names of SQLite's character types, whose parentheses give a length.
bool declaresCharacters(const QString& typeName)
{
    const QString base = typeName.section(QLatin1Char('('), 0, 0).simplified().toLower();
    return isOneOf(base,
                   {"char", "varchar", "nchar", "nvarchar", "character", "varying character", "native character",
                    "national character", "national varchar"});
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

Toc2my::Toc2my() = default;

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
    NotFound.clear();
}

void Toc2my::Prepare(Catalog& catalog, const QStringList& names)
{
    Clear();
    SourceDbms = catalog.connection().infoText(SQL_DBMS_NAME);
    ReadCatalog(catalog, names);
    if (isPostgresSource())
        readPostgresSizes(catalog.connection());
    refineSourceIndexes(catalog.connection());
    Convert();
}

void Toc2my::ReadCatalog(Catalog& catalog, const QStringList& names)
{
    // A catalog that cannot be listed leaves each name asked for unread, and named.
    qsizetype next = 0;
    try {
        for (; next < names.size(); ++next) {
            const QString& name = names[next];
            const CatalogTable* found = catalog.find(name);
            if (!found) {
                NotFound.append(name);
                continue;
            }
            TocTable& table = Sources.Add();
            table.Name = found->name;
            table.Schema = found->schema;
            table.ShownName = catalog.shownName(*found);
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
        NotFound += names.mid(next);
    }
}

QString Toc2my::freeName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral("_%1").arg(n);
        const QString candidate = leftCharacters(name, kMaxIdentifierLength - int(suffix.size())) + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

QString Toc2my::renamedNote(const TmyTable& table)
{
    return QStringLiteral("created as %1, as the target may not tell its name from %2's").arg(table.Name, table.NameHolder);
}

void Toc2my::Convert()
{
    Targets.Clear();
    // Target names the server may fold to one (tables of two schemas, or differing
    // in case): each later one takes a name of its own.
    std::vector<std::pair<QString, QString>> taken; // target name, shown source name
    const auto holderOf = [&](const QString& name) {
        for (const auto& [target, shown] : taken)
            if (target.compare(name, Qt::CaseInsensitive) == 0)
                return shown;
        return QString();
    };
    for (const TocTable& source : Sources) {
        TmyTable& table = Targets.Add();
        const QString shown = source.ShownName.isEmpty() ? source.Name : source.ShownName;
        table.Name = leftCharacters(source.Name, kMaxIdentifierLength);
        if (const QString holder = holderOf(table.Name); !holder.isEmpty()) {
            table.Name = freeName(source.Name, [&](const QString& name) { return !holderOf(name).isEmpty(); });
            table.NameHolder = holder;
            table.Renamed = renamedNote(table);
        }
        taken.emplace_back(table.Name, shown);
        table.SourceName = source.Name;
        table.SourceSchema = source.Schema;
        table.ShownName = shown;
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

bool Toc2my::isSqliteSource() const
{
    return SourceDbms.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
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
        // MariaDB's driver reports a float(M,D) or double(M,D) as a decimal and
        // gives its values as the binary numbers they are (a float's 12.34 as
        // 12.34000015258789), which a decimal(M,D) would refuse: such a column
        // stays floating, its values as they are.
        if (const QString floating = floatingTypeOf(source); !floating.isEmpty()) {
            target.TypeName = isSqliteSource() ? latin(kTypeDouble) : floating; // SQLite's reals are doubles
            break;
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
        if (isSqliteSource()) {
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
        if (isSqliteSource())
            target.Decimals = kMaxFractionDigits;
        else
            SetFractionDigits(target, source.Scale);
        // SQLite's declared types are names only; a server's timestamp is a type of its own.
        if (source.TypeName.startsWith(QLatin1String("timestamp"), Qt::CaseInsensitive) && !isSqliteSource())
            target.Changed = QStringLiteral("a datetime keeps every value as it was read, in any time zone, without "
                                            "updating itself");
        break;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_GUID:
    case SQL_WVARCHAR:
    case SQL_WCHAR:
        target.Length = source.Precision;
        // SQLite's driver reports a declared type it does not know ("decimal(10,3)",
        // "money", "clob") as varchar, its size the last number in the parentheses:
        // such a column has no length, and its values may be of any.
        if (isSqliteSource() && !declaresCharacters(source.TypeName)) {
            target.TypeName = latin(kTypeLongtext);
            target.Length = 0;
        }
        break;
    case SQL_BIT:
        target.Length = 1;
        break;
    default:
        if (type >= SQL_INTERVAL_YEAR && type <= SQL_INTERVAL_MINUTE_TO_SECOND)
            target.Length = source.Precision;
        break;
    }
    if (isPostgresSource())
        convertPostgresColumn(source, target);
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
    return result + latin(kCloseParenthesis) + m_tableCharset + latin(kSemicolon);
}

QString Toc2my::BuildColumnDef(const TmyColumn& column) const
{
    QString result = QuoteIdent(column.Name) + QLatin1Char(' ') + BuildColumnType(column);
    if (!column.Collation.isEmpty())
        result += QStringLiteral(" collate ") + column.Collation;
    if (!column.Nullable)
        result += SpaceBefore(latin(kKeywordNotNull));
    return result;
}

QString Toc2my::BuildColumnType(const TmyColumn& column) const
{
    QString result = column.TypeName;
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
    return result;
}

QString Toc2my::BuildIndexDef(const TmyIndex& index) const
{
    QStringList columns;
    for (const TmyIndexColumn& column : index.Columns)
        columns.append(QuoteIdent(column.Name)
                       + (column.SubPart > 0 ? InParentheses(QString::number(column.SubPart)) : QString()));
    const QString columnList = QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + latin(kCloseParenthesis);
    if (index.Name.compare(QLatin1String(kKeywordPrimary), Qt::CaseInsensitive) == 0)
        return latin(kKeywordPrimaryKey) + columnList;
    QString result = latin(kKeywordIndex) + QLatin1Char(' ') + QuoteIdent(index.Name);
    if (index.Unique)
        result = latin(kKeywordUnique) + QLatin1Char(' ') + result;
    return result + columnList;
}

QByteArray Toc2my::FormatValue(const SourceValue& value, const TmyColumn& column, QString* problem) const
{
    // A value that cannot be stored goes in as NULL; the caller logs why.
    QByteArray literal;
    QString why;
    if (value.isNull || !ValueLiterals(m_textIntroducer).append(literal, value, TargetFit::of(column), why))
        literal = kKeywordNull;
    if (problem)
        *problem = why;
    return literal + ", ";
}

} // namespace ilquent
