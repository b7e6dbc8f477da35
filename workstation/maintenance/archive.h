#pragma once

#include <QString>

#include <optional>

namespace workstation {

class DbQuery;
class WorkJournal;

// The statements of the archive: rows of one workplace dated before `date`
// ("YYYY-MM-DD", compared as text) copied into the archive table, then deleted.
// Payments (dated by "pay_dt") go with their shift's row in report_mc12.
QString ArchiveRowsSql(const QString& sourceTable, const QString& archiveTable, const QString& departColumn, int depart,
                       const QString& numberColumn, int number, const QString& dateColumn, const QString& date);
QString DeleteRowsSql(const QString& sourceTable, const QString& departColumn, int depart, const QString& numberColumn,
                      int number, const QString& dateColumn, const QString& date);

// Moves the payments and shift report rows of the workplace dated before `date`
// into the archive tables, each table in one transaction, with a trace line per
// step. Nothing on success; the server's text when a step failed (the tables
// done before stay done, the rest untouched).
std::optional<QString> ArchiveWorkplaceRows(DbQuery& query, WorkJournal& journal, int depart, int number, const QString& date);

} // namespace workstation
