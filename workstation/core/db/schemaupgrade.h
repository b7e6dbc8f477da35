#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace workstation {

class DbConnection;

// An index the operator's statements need, by name: an installation made before
// it existed gets it at the program's next start.
struct WantedIndex {
    QString database;
    QString table;
    QString name;
    QString columns; // the column list as the statement writes it, e.g. "wp_depart, wp_number"
};

// The indexes the schema scripts create since the operator's statements came to
// need them, in the main database and, where one is used, the telegram database.
std::vector<WantedIndex> WantedIndexes(const QString& mainDatabase, const QString& tlgDatabase = {});

// "ALTER TABLE `db`.`table` ADD INDEX `name` (columns)".
QString AddIndexSql(const WantedIndex& index);

// Adds each wanted index its table lacks (a table that is not there is left
// alone), by its name or by its columns: an index under another name whose first
// columns are the wanted ones serves already. Rows are never touched. One journal
// line per index added or failed.
struct SchemaUpgradeResult {
    QStringList added;  // lines of the indexes added, with the time each took
    QStringList failed; // lines of those that could not be added, with the server's reason
};
[[nodiscard]] SchemaUpgradeResult AddMissingIndexes(DbConnection& connection, const std::vector<WantedIndex>& indexes);

// A column the program's statements came to need, by name, with its definition.
struct WantedColumn {
    QString database;
    QString table;
    QString name;
    QString definition; // e.g. "tinyint NULL DEFAULT NULL"
};

// The columns added since: an archive table before its source, as the archive
// copies rows column for column.
std::vector<WantedColumn> WantedColumns(const QString& mainDatabase, const QString& tlgDatabase = {});

// "ALTER TABLE `db`.`table` ADD COLUMN `name` definition".
QString AddColumnSql(const WantedColumn& column);

// Adds each wanted column its table lacks (a table that is not there is left
// alone); existing rows get the column's default. One line per column added or failed.
[[nodiscard]] SchemaUpgradeResult AddMissingColumns(DbConnection& connection, const std::vector<WantedColumn>& columns);

} // namespace workstation
