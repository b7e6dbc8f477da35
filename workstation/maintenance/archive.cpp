#include "workstation/maintenance/archive.h"

#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/officetime.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/services/workjournal.h"

namespace workstation {

namespace {

const QString kTracePrefix = QStringLiteral("TMainForm::nArchClick: ");
// The one archived column that holds a stored time; the others hold a shift's day.
const QString kStoredTimeColumn = QStringLiteral("pay_dt");

// A payment goes with its shift: one whose shift row moves moves too, whatever its
// stored time reads on the office's clock today, so a shift past the office's
// midnight (or one read under another offset) is not split between the tables. A
// shift number that has rows on both sides of the day stays. A payment of no shift
// row (made without a register) goes by its own office day.
QString paymentsOlder(const QString& table, const QString& departColumn, const QString& numberColumn, const QDate& day)
{
    const QString shiftRow = QStringLiteral("select 1 from report_mc12 as shift where shift.cash_id = %1.cash_id and "
                                            "shift.depart = %1.%2 and shift.number = %1.%3 and shift.smena_number = "
                                            "%1.smena_number")
                                 .arg(table, departColumn, numberColumn);
    return QStringLiteral("((exists (") + shiftRow + QStringLiteral(" and ")
        + SqlBeforeDay(QStringLiteral("shift.smena_date"), day) + QStringLiteral(") and not exists (") + shiftRow
        + QStringLiteral(" and ") + SqlFromDay(QStringLiteral("shift.smena_date"), day) + QStringLiteral(")) or (not exists (")
        + shiftRow + QStringLiteral(") and ") + OfficeBeforeDaySql(kStoredTimeColumn, day) + QStringLiteral("))");
}

QString whereOlder(const QString& table, const QString& departColumn, int depart, const QString& numberColumn, int number,
                   const QString& dateColumn, const QString& date)
{
    // A date that is no "yyyy-MM-dd" moves nothing. The day is the office's: a
    // shift's day is one already, and a payment goes with its shift.
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    return QStringLiteral(" WHERE %1=%2 and %3=%4 and ").arg(departColumn).arg(depart).arg(numberColumn).arg(number)
        + (dateColumn == kStoredTimeColumn ? paymentsOlder(table, departColumn, numberColumn, day)
                                           : SqlBeforeDay(dateColumn, day));
}

struct ArchivedTable {
    const char* source;
    const char* archive;
    const char* departColumn;
    const char* numberColumn;
    const char* dateColumn;
};

constexpr ArchivedTable kArchivedTables[] = {
    {"payments", "payments_arch", "wp_depart", "wp_number", "pay_dt"},
    {"report_mc12", "report_mc12_arch", "depart", "number", "smena_date"},
    {"report_km6", "report_km6_arch", "depart", "number", "smena_date"},
};

bool exec(DbQuery& query, const QString& sql)
{
    return DbExecSQL(&query, sql, 0, 1) == 0;
}

} // namespace

QString ArchiveRowsSql(const QString& sourceTable, const QString& archiveTable, const QString& departColumn, int depart,
                       const QString& numberColumn, int number, const QString& dateColumn, const QString& date)
{
    return QStringLiteral("INSERT INTO ") + archiveTable + QStringLiteral(" SELECT * FROM ") + sourceTable
        + whereOlder(sourceTable, departColumn, depart, numberColumn, number, dateColumn, date);
}

QString DeleteRowsSql(const QString& sourceTable, const QString& departColumn, int depart, const QString& numberColumn,
                      int number, const QString& dateColumn, const QString& date)
{
    return QStringLiteral("DELETE FROM ") + sourceTable
        + whereOlder(sourceTable, departColumn, depart, numberColumn, number, dateColumn, date);
}

std::optional<QString> ArchiveWorkplaceRows(DbQuery& query, WorkJournal& journal, int depart, int number, const QString& date)
{
    for (const ArchivedTable& t : kArchivedTables) {
        const QString source = QLatin1String(t.source);
        const QString archive = QLatin1String(t.archive);
        const QString departColumn = QLatin1String(t.departColumn);
        const QString numberColumn = QLatin1String(t.numberColumn);
        const QString dateColumn = QLatin1String(t.dateColumn);
        // The copy and the delete stand or fall together: a row is never in both
        // tables, nor in neither.
        QString failure;
        if (!exec(query, QStringLiteral("START TRANSACTION"))) {
            failure = kTracePrefix + QStringLiteral("Ошибка вставки данных в архивную таблицу ") + archive;
        } else if (!exec(query, ArchiveRowsSql(source, archive, departColumn, depart, numberColumn, number, dateColumn, date))) {
            failure = kTracePrefix + QStringLiteral("Ошибка вставки данных в архивную таблицу ") + archive;
        } else {
            journal.Trace(kTracePrefix + QStringLiteral("Данные вставлены в архивную таблицу ") + archive
                          + QStringLiteral(" успешно"));
            if (!exec(query, DeleteRowsSql(source, departColumn, depart, numberColumn, number, dateColumn, date))
                || !exec(query, QStringLiteral("COMMIT")))
                failure = kTracePrefix + QStringLiteral("Ошибка удаления данных из таблицы ") + source;
        }
        if (!failure.isEmpty()) {
            QString error = DbLastError(&query);
            // A rollback that fails leaves the transaction to the server, which drops it with the connection.
            if (DbExecSQL(&query, QStringLiteral("ROLLBACK"), 0, 0) != 0)
                error += QStringLiteral("\nОткат не выполнен: ") + DbLastError(&query);
            journal.Trace(failure);
            return error;
        }
        journal.Trace(kTracePrefix + QStringLiteral("Удаление данных из таблицы ") + source + QStringLiteral(" успешно"));
    }
    return std::nullopt;
}

} // namespace workstation
