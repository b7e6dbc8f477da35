#include "workstation/core/db/schemaupgrade.h"

#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QSet>

#include <optional>

namespace workstation {

namespace {

constexpr double kMillisecondsPerSecond = 1000.0;

QString upgradeTableKey(const QString& database, const QString& table)
{
    return database.toLower() + QLatin1Char('.') + table.toLower();
}

QString upgradeIndexKey(const QString& database, const QString& table, const QString& name)
{
    return upgradeTableKey(database, table) + QLatin1Char('.') + name.toLower();
}

QString upgradeLiteral(const QString& text)
{
    return QLatin1Char('\'') + escapeSqlText(text) + QLatin1Char('\'');
}

// "wp_depart, wp_number" as the server lists an index's columns.
QStringList upgradeColumns(const QString& columns)
{
    QStringList names;
    for (const QString& name : columns.split(QLatin1Char(',')))
        names << name.trimmed().toLower();
    return names;
}

// An index whose first columns are the wanted ones, whole and in order, serves
// the same statements whatever its name: another would be its twin.
bool upgradeServedBy(const QStringList& indexColumns, const QList<QStringList>& indexes)
{
    for (const QStringList& columns : indexes)
        if (columns.size() >= indexColumns.size() && columns.mid(0, indexColumns.size()) == indexColumns)
            return true;
    return false;
}

} // namespace

std::vector<WantedIndex> WantedIndexes(const QString& mainDatabase, const QString& tlgDatabase)
{
    // The shift's statements name depart, number and shift number, and a day or the
    // days from one on; the export count names the rows not sent yet; the telegram
    // statistics name a period of sending days.
    std::vector<WantedIndex> indexes{
        {mainDatabase, QStringLiteral("payments"), QStringLiteral("payments_shift_number"),
         QStringLiteral("wp_depart, wp_number, smena_number, oper_dt")},
        {mainDatabase, QStringLiteral("payments"), QStringLiteral("payments_unsent"),
         QStringLiteral("wp_depart, wp_number, ext1_id")},
        {mainDatabase, QStringLiteral("payments"), QStringLiteral("payments_code"),
         QStringLiteral("wp_depart, wp_number, pay_code, oper_dt")},
        {mainDatabase, QStringLiteral("report_mc12"), QStringLiteral("report_mc12_day"),
         QStringLiteral("depart, number, smena_date")},
        {mainDatabase, QStringLiteral("report_km6"), QStringLiteral("report_km6_day"),
         QStringLiteral("depart, number, smena_date")},
    };
    if (!tlgDatabase.isEmpty()) {
        indexes.push_back(
            {tlgDatabase, QStringLiteral("tlg"), QStringLiteral("tlg_datetime_send"), QStringLiteral("datetime_send")});
        // Every column the statistics read of a period's telegrams: the index alone
        // answers them, no row is looked up.
        indexes.push_back({tlgDatabase, QStringLiteral("tlg"), QStringLiteral("tlg_stat"),
                           QStringLiteral("datetime_send, direct, refund, T_VTLG, CATEGORY, T_CLIENT, MREGION, trans_type, "
                                          "SUMMA, WORDS, payment_id")});
    }
    return indexes;
}

namespace {

// The condition naming the tables of what is wanted (indexes or columns).
template<typename Wanted>
QString wantedTablesWhere(const std::vector<Wanted>& wanted)
{
    QStringList tables;
    for (const Wanted& each : wanted)
        tables << QStringLiteral("(") + upgradeLiteral(each.database) + QLatin1Char(',') + upgradeLiteral(each.table)
                + QLatin1Char(')');
    return QStringLiteral(" where (table_schema, table_name) in (") + tables.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Those of the tables that exist, by their keys; none when the server could not
// say, which `result` then tells.
std::optional<QSet<QString>> presentTables(DbQuery& query, const QString& where, SchemaUpgradeResult& result)
{
    if (DbExecSQL(&query, QStringLiteral("select table_schema, table_name from information_schema.tables") + where, 1, 0) != 0) {
        result.failed << QStringLiteral("Схема базы не проверена: ") + DbLastError(&query);
        return std::nullopt;
    }
    QSet<QString> present;
    for (query.first(); !query.eof(); query.next())
        present.insert(upgradeTableKey(DbGetString(&query, QStringLiteral("table_schema")),
                                       DbGetString(&query, QStringLiteral("table_name"))));
    return present;
}

} // namespace

QString AddIndexSql(const WantedIndex& index)
{
    return QStringLiteral("ALTER TABLE ") + quoteIdentifier(index.database) + QLatin1Char('.') + quoteIdentifier(index.table)
        + QStringLiteral(" ADD INDEX ") + quoteIdentifier(index.name) + QStringLiteral(" (") + index.columns + QLatin1Char(')');
}

SchemaUpgradeResult AddMissingIndexes(DbConnection& connection, const std::vector<WantedIndex>& indexes)
{
    SchemaUpgradeResult result;
    if (indexes.empty())
        return result;
    const QString where = wantedTablesWhere(indexes);
    DbQuery query(&connection);
    const std::optional<QSet<QString>> found = presentTables(query, where, result);
    if (!found)
        return result;
    const QSet<QString>& present = *found;
    if (DbExecSQL(&query,
                  QStringLiteral("select table_schema, table_name, index_name, column_name, sub_part, index_type "
                                 "from information_schema.statistics")
                      + where + QStringLiteral(" order by table_schema, table_name, index_name, seq_in_index"),
                  1, 0)
        != 0) {
        result.failed << QStringLiteral("Схема базы не проверена: ") + DbLastError(&query);
        return result;
    }
    // The indexes there by their keys, each with its columns as the server names them.
    QHash<QString, QStringList> existing;
    // Each table's indexes by name, their columns in order; a column indexed by a
    // prefix, or an index that is no B-tree, matches no wanted column.
    QHash<QString, QMap<QString, QStringList>> columnsByTable;
    for (query.first(); !query.eof(); query.next()) {
        const QString database = DbGetString(&query, QStringLiteral("table_schema"));
        const QString table = DbGetString(&query, QStringLiteral("table_name"));
        const QString name = DbGetString(&query, QStringLiteral("index_name"));
        existing[upgradeIndexKey(database, table, name)] << DbGetString(&query, QStringLiteral("column_name"));
        const bool whole = query.isNull(query.fieldIndex(QStringLiteral("sub_part")))
            && DbGetString(&query, QStringLiteral("index_type")).compare(QLatin1String("BTREE"), Qt::CaseInsensitive) == 0;
        columnsByTable[upgradeTableKey(database, table)][name.toLower()]
            << (whole ? DbGetString(&query, QStringLiteral("column_name")).toLower() : QString());
    }
    query.close();
    for (const WantedIndex& index : indexes) {
        const QString table = upgradeTableKey(index.database, index.table);
        const QString key = upgradeIndexKey(index.database, index.table, index.name);
        if (!present.contains(table) || upgradeServedBy(upgradeColumns(index.columns), columnsByTable.value(table).values()))
            continue;
        const QString what = QStringLiteral("индекс ") + index.name + QStringLiteral(" (") + index.columns
            + QStringLiteral(") таблицы ") + index.database + QLatin1Char('.') + index.table;
        // The name on an index of other columns: that index is its owner's, left as
        // it is, and the statements it should serve go without; said, not hidden.
        if (existing.contains(key)) {
            result.failed << QStringLiteral("Схема базы: не добавлен ") + what + QStringLiteral(": это имя носит индекс (")
                    + existing.value(key).join(QStringLiteral(", ")) + QLatin1Char(')');
            continue;
        }
        QElapsedTimer timer;
        timer.start();
        // Only the index is built: the rows stay as they are, and others may read meanwhile.
        if (DbExecSQL(&query, AddIndexSql(index), 0, 1) != 0) {
            result.failed << QStringLiteral("Схема базы: не добавлен ") + what + QStringLiteral(": ") + DbLastError(&query);
            continue;
        }
        result.added << QStringLiteral("Схема базы: добавлен ") + what + QStringLiteral(" за ")
                + QString::number(double(timer.elapsed()) / kMillisecondsPerSecond, 'f', 1) + QStringLiteral(" с");
        existing.insert(key, upgradeColumns(index.columns));
        columnsByTable[table].insert(index.name.toLower(), upgradeColumns(index.columns));
    }
    return result;
}

std::vector<WantedColumn> WantedColumns(const QString& mainDatabase, const QString& tlgDatabase)
{
    // Who numbered a shift: only the register's own number tells whether the shift's
    // Z was printed, and a restart must not forget which shifts it numbered.
    const QString numbering = QStringLiteral("numbered_by_kkm");
    const QString flag = QStringLiteral("tinyint NULL DEFAULT NULL");
    // A Z the register may have printed as it went: kept with the shift, so a restart
    // settles it before a receipt and neither drops nor repeats the Z.
    const QString doubt = QStringLiteral("z_in_doubt");
    const QString number = QStringLiteral("int NULL DEFAULT NULL");
    std::vector<WantedColumn> columns{
        {mainDatabase, QStringLiteral("report_mc12_arch"), numbering, flag},
        {mainDatabase, QStringLiteral("report_mc12"), numbering, flag},
        {mainDatabase, QStringLiteral("report_mc12_arch"), doubt, number},
        {mainDatabase, QStringLiteral("report_mc12"), doubt, number},
    };
    // The office's day that named an outgoing telegram's file: its answers are found
    // by it after the office's offset changed.
    if (!tlgDatabase.isEmpty())
        columns.push_back(
            {tlgDatabase, QStringLiteral("tlg"), QStringLiteral("file_day"), QStringLiteral("char(4) NULL DEFAULT NULL")});
    return columns;
}

QString AddColumnSql(const WantedColumn& column)
{
    return QStringLiteral("ALTER TABLE ") + quoteIdentifier(column.database) + QLatin1Char('.') + quoteIdentifier(column.table)
        + QStringLiteral(" ADD COLUMN ") + quoteIdentifier(column.name) + QLatin1Char(' ') + column.definition;
}

SchemaUpgradeResult AddMissingColumns(DbConnection& connection, const std::vector<WantedColumn>& columns)
{
    SchemaUpgradeResult result;
    if (columns.empty())
        return result;
    const QString where = wantedTablesWhere(columns);
    DbQuery query(&connection);
    const std::optional<QSet<QString>> found = presentTables(query, where, result);
    if (!found)
        return result;
    const QSet<QString>& present = *found;
    QSet<QString> existing;
    if (DbExecSQL(&query, QStringLiteral("select table_schema, table_name, column_name from information_schema.columns") + where,
                  1, 0)
        != 0) {
        result.failed << QStringLiteral("Схема базы не проверена: ") + DbLastError(&query);
        return result;
    }
    for (query.first(); !query.eof(); query.next())
        existing.insert(upgradeIndexKey(DbGetString(&query, QStringLiteral("table_schema")),
                                        DbGetString(&query, QStringLiteral("table_name")),
                                        DbGetString(&query, QStringLiteral("column_name"))));
    query.close();
    for (const WantedColumn& column : columns) {
        if (!present.contains(upgradeTableKey(column.database, column.table))
            || existing.contains(upgradeIndexKey(column.database, column.table, column.name)))
            continue;
        const QString what = QStringLiteral("столбец ") + column.name + QStringLiteral(" таблицы ") + column.database
            + QLatin1Char('.') + column.table;
        if (DbExecSQL(&query, AddColumnSql(column), 0, 1) != 0) {
            result.failed << QStringLiteral("Схема базы: не добавлен ") + what + QStringLiteral(": ") + DbLastError(&query);
            continue;
        }
        result.added << QStringLiteral("Схема базы: добавлен ") + what;
    }
    return result;
}

} // namespace workstation
