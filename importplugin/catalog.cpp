#include "importplugin/catalog.h"

#include "importplugin/odbc/odbc.h"

#include <algorithm>
#include <map>
#include <vector>

namespace ilquent {
namespace {

// Result columns of SQLTables, SQLColumns and SQLStatistics.
enum TablesColumn { tcCatalog = 1, tcSchema = 2, tcName = 3, tcRemarks = 5 };
// The table each row of SQLColumns, SQLStatistics and SQLPrimaryKeys is of.
enum OwnerColumn { ocSchema = 2, ocName = 3 };
enum ColumnsColumn {
    ccName = 4,
    ccDataType = 5,
    ccTypeName = 6,
    ccSize = 7,
    ccDigits = 9,
    ccRadix = 10,
    ccNullable = 11,
    ccRemarks = 12,
    ccDefault = 13
};
enum StatisticsColumn { scNonUnique = 4, scIndexName = 6, scType = 7, scOrdinal = 8, scColumnName = 9 };
// Result columns of SQLPrimaryKeys.
enum PrimaryKeyColumn { pkColumnName = 4, pkOrdinal = 5 };
constexpr char kPrimaryIndexName[] = "PRIMARY";

} // namespace

const QList<CatalogTable>& Catalog::tables()
{
    if (m_valid)
        return m_tables;
    m_tables.clear();
    m_valid = true;
    {
        odbc::Statement statement(m_connection);
        // Without the current catalog some drivers list the tables of every database.
        statement.tables(m_connection.currentCatalog(), QStringLiteral("TABLE"),
                         m_connection.infoNumber(SQL_SCHEMA_USAGE) & SQL_SU_DML_STATEMENTS);
        while (statement.fetch()) {
            CatalogTable table;
            table.catalog = statement.text(tcCatalog);
            table.schema = statement.text(tcSchema);
            table.name = statement.text(tcName);
            table.remarks = statement.text(tcRemarks);
            m_tables.append(table);
        }
    }
    m_currentSchema = currentSchema();
    m_withSchemas = std::any_of(m_tables.cbegin(), m_tables.cend(), [](const CatalogTable& t) { return !t.schema.isEmpty(); });
    return m_tables;
}

QString Catalog::currentSchema() const
{
    QStringList schemas;
    for (const CatalogTable& table : m_tables)
        if (!table.schema.isEmpty() && !schemas.contains(table.schema))
            schemas.append(table.schema);
    if (schemas.size() < 2)
        return schemas.value(0);
    // A server with schemas names the one its unqualified names find.
    try {
        odbc::Statement statement(m_connection);
        statement.execDirect(QStringLiteral("select current_schema()"));
        if (statement.fetch())
            return statement.text(1);
    } catch (const odbc::OdbcError&) {
    }
    return {};
}

QString Catalog::shownName(const CatalogTable& table) const
{
    const auto part = [this](const QString& name) {
        if (!m_withSchemas || (!name.contains(QLatin1Char('.')) && !name.contains(QLatin1Char('"'))))
            return name;
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    };
    if (table.schema.isEmpty() || table.schema == m_currentSchema)
        return part(table.name);
    return part(table.schema) + QLatin1Char('.') + part(table.name);
}

QStringList Catalog::tableNames()
{
    QStringList names;
    for (const CatalogTable& table : tables())
        names.append(shownName(table));
    return names;
}

const CatalogTable* Catalog::find(const QString& name)
{
    const CatalogTable* exact = nullptr;
    int exactCount = 0;
    const CatalogTable* folded = nullptr;
    int foldedCount = 0;
    for (const CatalogTable& table : tables()) {
        const QString shown = shownName(table);
        if (shown == name) {
            exact = &table;
            ++exactCount;
        }
        if (shown.compare(name, Qt::CaseInsensitive) == 0) {
            folded = &table;
            ++foldedCount;
        }
    }
    // A name two tables answer to reads neither: one must never be read for the other.
    if (exactCount > 0)
        return exactCount == 1 ? exact : nullptr;
    return foldedCount == 1 ? folded : nullptr;
}

bool Catalog::isOf(const CatalogTable& table, odbc::Statement& statement)
{
    // Names are patterns to some drivers, compared ignoring case by others: only
    // the rows of this very table are its own.
    const QString schema = statement.text(ocSchema);
    const QString name = statement.text(ocName);
    return name == table.name && (table.schema.isEmpty() || schema.isEmpty() || schema == table.schema);
}

void Catalog::readColumns(const CatalogTable& table, TocTable& target)
{
    odbc::Statement statement(m_connection);
    statement.columns(table.catalog, table.schema, table.name);
    while (statement.fetch()) {
        if (!isOf(table, statement))
            continue;
        TocColumn& column = target.Columns.Add();
        column.Name = statement.text(ccName);
        column.DataType = static_cast<qint16>(statement.integer(ccDataType));
        column.TypeName = statement.text(ccTypeName);
        column.Precision = static_cast<qint32>(statement.integer(ccSize));
        column.Scale = static_cast<qint16>(statement.integer(ccDigits));
        column.Radix = static_cast<qint16>(statement.integer(ccRadix));
        column.Nullable = static_cast<qint16>(statement.integer(ccNullable));
        column.Remarks = statement.text(ccRemarks);
        column.Default = statement.text(ccDefault);
        column.ColumnKind = TocColumn::kTableColumn;
    }
}

void Catalog::readIndexes(const CatalogTable& table, TocTable& target)
{
    odbc::Statement statement(m_connection);
    statement.statistics(table.catalog, table.schema, table.name);
    struct Found {
        int order = 0;
        bool unique = false;
        std::map<qint64, QString> columns;
    };
    std::map<QString, Found> found;
    int order = 0;
    while (statement.fetch()) {
        // Some drivers give the values of a row only in column order.
        if (!isOf(table, statement))
            continue;
        const bool unique = statement.integer(scNonUnique) == 0;
        const QString name = statement.text(scIndexName);
        const bool tableStatistics = statement.integer(scType) == SQL_TABLE_STAT;
        const qint64 ordinal = statement.integer(scOrdinal);
        const QString columnName = statement.text(scColumnName);
        if (tableStatistics)
            continue;
        auto [it, added] = found.try_emplace(name);
        if (added) {
            it->second.order = order++;
            it->second.unique = unique;
        }
        it->second.columns[ordinal] = columnName;
    }
    std::vector<std::pair<int, const std::pair<const QString, Found>*>> inOrder;
    for (const auto& entry : found)
        inOrder.emplace_back(entry.second.order, &entry);
    std::sort(inOrder.begin(), inOrder.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const QStringList key = primaryKey(table);
    bool keyFound = key.isEmpty();
    for (const auto& entry : found)
        keyFound = keyFound || entry.first.compare(QLatin1String(kPrimaryIndexName), Qt::CaseInsensitive) == 0;
    for (const auto& [position, entry] : inOrder) {
        TocIndex& index = target.Indexes.Add();
        index.Name = entry->first;
        index.Unique = entry->second.unique;
        for (const auto& column : entry->second.columns)
            index.Columns.append(column.second);
        // The unique index that holds the primary key is that key (SQLite's rowid
        // alias shows only as an index of its driver's own naming).
        if (!keyFound && index.Unique && index.Columns == key) {
            index.Name = QLatin1String(kPrimaryIndexName);
            keyFound = true;
        }
    }
    if (!keyFound) {
        TocIndex& index = target.Indexes.Add();
        index.Name = QLatin1String(kPrimaryIndexName);
        index.Unique = true;
        index.Columns = key;
    }
}

QStringList Catalog::primaryKey(const CatalogTable& table)
{
    // A driver that cannot tell gives no key; the indexes stand as they are.
    try {
        // SQLite's driver names a table's first unique index its primary key when
        // it has none; only the table's own columns tell.
        if (m_connection.infoText(SQL_DBMS_NAME).compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
            odbc::Statement statement(m_connection);
            statement.execDirect(QStringLiteral("pragma table_info(\"%1\")")
                                     .arg(QString(table.name).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
            // cid, name, type, notnull, dflt_value, pk: pk is the column's place in the key.
            std::map<qint64, QString> columns;
            while (statement.fetch())
                if (const qint64 place = statement.integer(6); place > 0)
                    columns[place] = statement.text(2);
            QStringList key;
            for (const auto& column : columns)
                key.append(column.second);
            return key;
        }
        odbc::Statement statement(m_connection);
        statement.primaryKeys(table.catalog, table.schema, table.name);
        std::map<qint64, QString> columns;
        while (statement.fetch())
            if (isOf(table, statement))
                columns[statement.integer(pkOrdinal)] = statement.text(pkColumnName);
        QStringList key;
        for (const auto& column : columns)
            key.append(column.second);
        return key;
    } catch (const odbc::OdbcError&) {
        return {};
    }
}

} // namespace ilquent
