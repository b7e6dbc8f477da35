// Keys over columns the server cannot key whole.
#include "importplugin/toc2my.h"

#include "importplugin/errorlog.h"
#include "importplugin/keycollation.h"
#include "importplugin/odbc/odbc.h"
#include "importplugin/targetfit.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/model/keywordtexts.h"
#include "mysqlaccess/mysqlserver.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace ilquent {

using namespace mysqlaccess;

namespace {

// InnoDB's longest key, over all its columns; a character takes up to 4 bytes in utf8mb4.
constexpr int kMaxKeyBytes = 3072;
constexpr int kKeyBytesPerCharacter = 4;
// Bytes counted for a key column that is neither a blob, a text nor a decimal: one flat figure,
// whatever its actual type.
constexpr int kOtherKeyColumnBytes = 8;
// Decimal digits are stored nine to a four-byte word, and the digits left over take the bytes in
// kDecimalRestBytes.
constexpr int kDigitsPerDecimalWord = 9;
constexpr int kBytesPerDecimalWord = 4;
// A decimal's bytes for its digits past the last whole word of nine.
constexpr int kDecimalRestBytes[kDigitsPerDecimalWord] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
// A decimal declared without its size is decimal(10,0).
constexpr int kDecimalDigitsWithoutSize = 10;

// Whole words of nine digits, then the rest from the table. For example, 12 digits is one word (4
// bytes) plus kDecimalRestBytes[3] (2 bytes), so 6 bytes.
int decimalDigitsBytes(int digits)
{
    return digits / kDigitsPerDecimalWord * kBytesPerDecimalWord + kDecimalRestBytes[digits % kDigitsPerDecimalWord];
}

bool isBlob(const TmyColumn& column)
{
    return column.TypeName == QLatin1String(kTypeLongblob);
}

bool isCharacters(const TmyColumn& column)
{
    return column.TypeName == QLatin1String(kTypeChar) || column.TypeName == QLatin1String(kTypeVarchar);
}

// What the column costs a key taken whole; -1 when it cannot be taken whole.
int wholeKeyBytes(const TmyColumn& column)
{
    // Longblob and longtext can only be keyed on a prefix.
    if (isBlob(column) || column.TypeName == QLatin1String(kTypeLongtext))
        return -1;
    if (isCharacters(column)) {
        // A length of 0 is counted as one character. varchar(255) costs 1020 bytes; varchar(800)
        // costs 3200, which is over 3072, so it is returned as -1 and can only be prefixed.
        const int bytes = std::max(column.Length, 1) * kKeyBytesPerCharacter;
        return bytes > kMaxKeyBytes ? -1 : bytes;
    }
    // The whole digits and the fraction's are stored apart, nine to four bytes.
    if (targetClassOf(column) == TargetClass::Decimal) {
        // A decimal without a size counts as decimal(10,0). decimal(10,2) gives
        // decimalDigitsBytes(8) = 4 plus decimalDigitsBytes(2) = 1, so 5 bytes.
        const int digits = column.Length == 0 ? kDecimalDigitsWithoutSize : column.Length;
        // Clamping keeps the scale within 0..digits, so digits - scale is never negative and the
        // table index stays in range.
        const int scale = column.Length == 0 ? 0 : std::clamp(column.Decimals, 0, digits);
        return decimalDigitsBytes(digits - scale) + decimalDigitsBytes(scale);
    }
    return kOtherKeyColumnBytes;
}

QString counted(qint64 count, const char* unit)
{
    // Gives "1 byte" for one, and otherwise the count with an "s" added, such as "3 bytes".
    return count == 1 ? QStringLiteral("1 %1").arg(QLatin1String(unit))
                      : QStringLiteral("%1 %2s").arg(count).arg(QLatin1String(unit));
}

QString quoted(const QString& quote, const QString& name)
{
    // A quote character inside the name is doubled: with a backtick, a`b becomes `a``b`. An empty
    // quote leaves the name bare.
    return quote.isEmpty() ? name : quote + QString(name).replace(quote, quote + quote) + quote;
}

bool isUniqueKey(const TmyIndex& index)
{
    // A key counts as unique when the index is unique or is named PRIMARY, in any letter case.
    return index.Unique || index.Name.compare(QLatin1String(kKeywordPrimary), Qt::CaseInsensitive) == 0;
}

} // namespace

// Fills the map keyed by (source table, source column) with the collation of each column in the
// source's current database that has one.
void Toc2my::readSourceCollations(odbc::Connection& source)
{
    m_sourceCollations.clear();
    try {
        odbc::Statement statement(source);
        statement.execDirect(QStringLiteral("select TABLE_NAME, COLUMN_NAME, COLLATION_NAME from information_schema.COLUMNS "
                                            "where TABLE_SCHEMA = database() and COLLATION_NAME is not null"));
        while (statement.fetch()) {
            const QString table = statement.text(1);
            const QString column = statement.text(2);
            m_sourceCollations[{table, column}] = statement.text(3);
        }
    } catch (const odbc::OdbcError&) {
        // Without them every key's text compares bytes: no row is refused all the same.
        m_sourceCollations.clear();
    }
}

// Text columns whose source collation is "binary" become longblob, with their length and collation
// dropped.
void Toc2my::binaryTextAsBytes(int tableIndex)
{
    TmyTable& table = Targets[tableIndex];
    for (TmyColumn& column : table.Columns) {
        if (targetClassOf(column) != TargetClass::Text)
            continue;
        // The lookup uses the source names, because the map was filled from the source catalog.
        const auto found = m_sourceCollations.find({table.SourceName, column.SourceName});
        if (found == m_sourceCollations.end() || found->second.compare(QLatin1String("binary"), Qt::CaseInsensitive) != 0)
            continue;
        column.TypeName = QLatin1String(kTypeLongblob);
        column.Length = 0;
        column.Collation.clear();
    }
}

const QStringList& Toc2my::targetCollations(TMySQLServer& server)
{
    // The flag is set before the read, so a failed read is not tried again; the list then stays
    // empty for every later call.
    if (m_targetCollationsRead)
        return m_targetCollations;
    m_targetCollationsRead = true;
    try {
        TMySQLRowReader reader(server);
        reader.Open(QStringLiteral("select COLLATION_NAME from information_schema.COLLATIONS where CHARACTER_SET_NAME = "
                                   "'utf8mb4'"));
        while (reader.Next())
            m_targetCollations << server.decode(reader.Raw(0)).toLower();
    } catch (const std::exception&) {
        m_targetCollations.clear();
    }
    return m_targetCollations;
}

// Each text column of a unique key is given the first collation from keyCollations that the target
// lists, or else the last candidate. A column that sits in several unique keys is set once for
// each key.
void Toc2my::collateKeys(TMySQLServer& server, int tableIndex)
{
    TmyTable& table = Targets[tableIndex];
    for (const TmyIndex& index : table.Indexes) {
        if (!isUniqueKey(index))
            continue;
        for (const TmyIndexColumn& keyColumn : index.Columns)
            for (TmyColumn& column : table.Columns) {
                if (column.Name != keyColumn.Name || targetClassOf(column) != TargetClass::Text)
                    continue;
                const auto found = m_sourceCollations.find({table.SourceName, column.SourceName});
                // A column with no recorded source collation passes an empty name to
                // keyCollations.
                const QStringList candidates = keyCollations(found == m_sourceCollations.end() ? QString() : found->second);
                const QStringList& known = targetCollations(server);
                const auto first = std::find_if(candidates.begin(), candidates.end(),
                                                [&](const QString& candidate) { return known.contains(candidate); });
                // A target that cannot list them has utf8mb4_bin, the last of the candidates.
                column.Collation = first != candidates.end() ? *first : candidates.last();
            }
    }
}

// Returns the longest value of the column in bytes: 0 when the table is empty or every value is
// NULL, and -1 when every query fails or yields no row.
qint64 Toc2my::longestSourceValue(odbc::Connection& source, const TmyTable& table, const TmyColumn& column)
{
    // An empty QuoteChar leaves the name unquoted.
    const QString quote = isSqliteSource() ? QStringLiteral("\"") : QuoteChar.trimmed();
    const QString name = quoted(quote, column.SourceName);
    const QString from = QStringLiteral(" from ") + sourceTableText(table);
    // Bytes, never fewer than the characters: SQLite's length() of a text stops at
    // a NUL, a blob's does not.
    const QStringList tries = isSqliteSource() ? QStringList{QStringLiteral("select max(length(cast(%1 as blob)))").arg(name)}
                                               : QStringList{QStringLiteral("select max({fn OCTET_LENGTH(%1)})").arg(name),
                                                             QStringLiteral("select max(octet_length(%1))").arg(name)};
    // The queries are tried in order, the ODBC escape function first. The first one that runs and
    // returns a row gives the answer.
    for (const QString& sql : tries) {
        try {
            odbc::Statement statement(source);
            statement.execDirect(sql + from);
            if (!statement.fetch())
                continue;
            bool isNull = false;
            const qint64 longest = statement.integer(1, &isNull);
            // max() over no rows or over only NULLs is NULL, which is reported as 0.
            return isNull ? 0 : longest;
        } catch (const odbc::OdbcError&) {
        }
    }
    return -1;
}

// For each index, the columns that can be keyed whole are added up, and the rest are put on
// prefixes. Then the widest char and varchar columns are moved to prefixes until the key fits. The
// bytes left are shared equally among the prefixes, and one note is logged for each prefixed
// column.
void Toc2my::fitKeysToServer(odbc::Connection& source, int tableIndex, ErrorLog& log)
{
    TmyTable& table = Targets[tableIndex];
    // Lengths are cached by column name, so the source is queried at most once per column across
    // all of this table's indexes.
    std::map<QString, qint64> longest;
    const auto columnOf = [&table](const QString& name) -> const TmyColumn* {
        for (const TmyColumn& column : table.Columns)
            if (column.Name == name)
                return &column;
        return nullptr;
    };
    for (TmyIndex& index : table.Indexes) {
        std::vector<TmyIndexColumn*> prefixed;
        std::vector<std::pair<int, TmyIndexColumn*>> whole;
        int wholeBytes = 0;
        for (TmyIndexColumn& keyColumn : index.Columns) {
            const TmyColumn* column = columnOf(keyColumn.Name);
            // A key column that names no column of the table is left out of the byte count.
            if (!column)
                continue;
            const int bytes = wholeKeyBytes(*column);
            if (bytes < 0) {
                prefixed.push_back(&keyColumn);
            } else {
                wholeBytes += bytes;
                whole.emplace_back(bytes, &keyColumn);
            }
        }
        // Over the server's limit all the same: the widest texts are keyed on prefixes
        // until the rest fit beside them and none is wider than a prefix's share.
        std::stable_sort(whole.begin(), whole.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [bytes, keyColumn] : whole) {
            // Only char and varchar columns can be given a prefix; decimals and other types stay
            // whole.
            if (!isCharacters(*columnOf(keyColumn->Name)))
                continue;
            const int count = int(prefixed.size());
            const bool over = wholeBytes + count * kKeyBytesPerCharacter > kMaxKeyBytes;
            // Each prefixed column is held to at least 4 bytes. For example, longtext plus
            // varchar(255): 1020 + 4 is within 3072, and 1020 is no more than (3072 - 1020) / 1 =
            // 2052, so the loop stops with the varchar kept whole.
            if (!over && (count == 0 || bytes <= (kMaxKeyBytes - wholeBytes) / count))
                break;
            prefixed.push_back(keyColumn);
            wholeBytes -= bytes;
        }
        if (prefixed.empty())
            continue;
        // The bytes left after the whole columns, split evenly among the prefixes, with at least 1
        // each. In the example this is 2052.
        const int share = std::max(1, (kMaxKeyBytes - wholeBytes) / int(prefixed.size()));
        for (TmyIndexColumn* keyColumn : prefixed) {
            const TmyColumn& column = *columnOf(keyColumn->Name);
            // A blob's prefix is counted in bytes; a text's is counted in characters at 4 bytes
            // each (2052 gives 513). A char or varchar prefix is also capped at its declared
            // length.
            int most = isBlob(column) ? share : std::max(1, share / kKeyBytesPerCharacter);
            if (isCharacters(column))
                most = std::min(most, column.Length);
            if (!longest.contains(column.Name))
                longest[column.Name] = longestSourceValue(source, table, column);
            // The longest value only shapes the note's wording; it never changes the prefix.
            const qint64 bytes = longest[column.Name];
            // The largest prefix that fits: the values to come may be longer than today's.
            keyColumn->SubPart = most;
            const bool unique = index.Unique || index.Name.compare(QLatin1String(kKeywordPrimary), Qt::CaseInsensitive) == 0;
            QString why = bytes < 0 ? QStringLiteral("the source does not tell how long its values are")
                                    : QStringLiteral("its longest value has %1").arg(counted(bytes, "byte"));
            // The duplicate warning is added only for a unique key, and only when the longest
            // value is unknown or longer than the prefix.
            if ((bytes < 0 || bytes > keyColumn->SubPart) && unique)
                why += QStringLiteral("; rows whose values agree in these are refused as duplicates");
            ++m_noteCount;
            log.writeLine(
                platform::JournalLine(QStringLiteral("Note: table %1, key %2: column %3 is keyed on its first %4 (%5)")
                                          .arg(table.ShownName, index.Name, column.SourceName,
                                               counted(keyColumn->SubPart, isBlob(column) ? "byte" : "character"), why)));
        }
    }
}

} // namespace ilquent
