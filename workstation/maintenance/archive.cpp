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

QString whereOlder(const QString& departColumn, int depart, const QString& numberColumn, int number, const QString& dateColumn,
                   const QString& date)
{
    // A date that is no "yyyy-MM-dd" moves nothing. The day is the office's: a
    // stored time is read on its clock, a shift's day is one already.
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    return QStringLiteral(" WHERE %1=%2 and %3=%4 and ").arg(departColumn).arg(depart).arg(numberColumn).arg(number)
        + (dateColumn == kStoredTimeColumn ? OfficeBeforeDaySql(dateColumn, day) : SqlBeforeDay(dateColumn, day));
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
        + whereOlder(departColumn, depart, numberColumn, number, dateColumn, date);
}

QString DeleteRowsSql(const QString& sourceTable, const QString& departColumn, int depart, const QString& numberColumn,
                      int number, const QString& dateColumn, const QString& date)
{
    return QStringLiteral("DELETE FROM ") + sourceTable
        + whereOlder(departColumn, depart, numberColumn, number, dateColumn, date);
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
