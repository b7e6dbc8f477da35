/*
 * Serves the maintenance window's work on the main database. It counts and deletes rows older than
 * kClearAgeMonths months in the payments or tlg table, runs the ".sql" update files of a folder,
 * and checks and repairs every table. The count and the delete use one table-to-column mapping and
 * one age condition, so the count shown covers the same rows the delete removes. Long statements
 * hold a DbConnection::LongWork while they run. TableCheck needs Check before Repair, because
 * Repair walks only the rows Check listed and reads their last message.
 */
#include "workstation/maintenance/databasemaintenance.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace workstation {

namespace {

// The names one clearing needs: the table, its date column, and the alias its count is read back
// under.
struct ClearTableSql {
    const char* table;
    const char* dateColumn;
    const char* countField;
};

// Payments maps to the payments table; every other value, which here is only Telegrams, maps to
// tlg.
ClearTableSql clearTableSql(ClearTable table)
{
    if (table == ClearTable::Payments)
        return {"payments", "pay_dt", "payments_del_count"};
    return {"tlg", "datetime", "tlg_del_count"};
}

// With kClearAgeMonths at 8, this reads "pay_dt < now() - INTERVAL 8 MONTH", so a row stamped
// exactly at the limit stays.
QString olderThanLimit(const char* dateColumn)
{
    // A range on the column itself, which its index serves (a function of the column
    // reads the whole table). Where a month's end is short, it keeps the few rows the
    // month added to the time would have called old a day or two early.
    return QStringLiteral("%1 < now() - INTERVAL %2 MONTH").arg(QLatin1String(dateColumn)).arg(kClearAgeMonths);
}

} // namespace

// One statement yields one row with the count and the oldest and newest dates as dd.mm.yyyy text;
// all three are read back by alias.
bool FillClearGroup(DbQuery& query, ClearTable table, ClearGroupState& state)
{
    const ClearTableSql names = clearTableSql(table);
    const QString column = QLatin1String(names.dateColumn);
    const QString sql = QStringLiteral(" select count(*) as %1, date_format(max(%2), '%d.%m.%Y') as max_dt,"
                                       " date_format(min(%2), '%d.%m.%Y') as min_dt from %3 where ")
                            .arg(QLatin1String(names.countField), column, QLatin1String(names.table))
        + olderThanLimit(names.dateColumn);
    if (DbExecSQL(&query, sql, 1, 1) != 0)
        return false;
    const int count = DbGetInt(&query, QLatin1String(names.countField));
    // The state changes only after the statement succeeded. A count of 0 disables clearing and
    // leaves the label without a date range.
    state.enabled = count != 0;
    state.label = QStringLiteral("Записей для удаления ") + QString::number(count);
    if (count != 0)
        state.label += QStringLiteral(", c ") + DbGetString(&query, QStringLiteral("min_dt")) + QStringLiteral(" по ")
            + DbGetString(&query, QStringLiteral("max_dt"));
    return true;
}

platform::Outcome ClearOldRows(DbQuery& query, ClearTable table)
{
    const ClearTableSql names = clearTableSql(table);
    // The LongWork exists only when the query has a connection, and it lives until return, so it
    // covers both the delete and the optimise.
    std::optional<DbConnection::LongWork> patience;
    if (query.connection())
        patience.emplace(*query.connection());
    // The delete and "optimize table" go as one text in one call; a failure of either is reported
    // with the server's last error.
    if (DbExecSQL(&query,
                  QStringLiteral("delete from %1  where ").arg(QLatin1String(names.table)) + olderThanLimit(names.dateColumn)
                      + QStringLiteral(";optimize table ") + QLatin1String(names.table),
                  0, 1)
        != 0)
        return platform::Outcome::failed(DbLastError(&query));
    return {};
}

// An update script far larger than this is no update of ours.
constexpr qint64 kMaxUpdateFile = qint64(256) << 20;

// Hidden and system entries are listed too, then filtered here. Dot names, symlinks and anything
// that is not a regular file are dropped. The extension test is on the upper-cased name, so
// "a.Sql" matches.
QStringList FindUpdateFiles(const QString& folder)
{
    QStringList names;
    const QDir dir(folder);
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1Char('.')) || entry.isSymLink() || !entry.isFile())
            continue;
        if (name.toUpper().endsWith(QLatin1String(".SQL")))
            names << name;
    }
    return names;
}

// Each file stands alone: a failed read, run or delete adds an error line and the loop goes on to
// the next name.
QString RunUpdateFiles(DbQuery& query, const QString& folder, const QStringList& names, const QString& mainDatabase)
{
    QStringList errors;
    std::optional<DbConnection::LongWork> patience;
    if (query.connection())
        patience.emplace(*query.connection());
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        // Only the file the scan saw: a FIFO or link put in its place is not read.
        const platform::SmallFileRead read = platform::readSmallFile(path, kMaxUpdateFile);
        // A file gone since the scan is skipped without an error.
        if (read.missing)
            continue;
        if (!read.ok()) {
            errors << QStringLiteral("Файл обновления БД '") + name + QStringLiteral("' не прочитан: ")
                    + read.refusal.russianText();
            continue;
        }
        const QByteArray& bytes = read.content.bytes();
        // An empty file is neither run nor deleted.
        if (bytes.isEmpty())
            continue;
        if (DbExecSQL(&query, platform::toUnicode(bytes, platform::CodePage::Cp1251), 0, 1) != 0) {
            errors << QStringLiteral("Ошибка выполнения запроса из файла обновления БД '") + name + QLatin1Char('\'');
            // A file whose statements failed stays on disk, so the next run tries it again.
            continue;
        }
        if (platform::removeRegularFile(path))
            errors << QStringLiteral("Ошибка удаления файла обновления БД '") + name + QLatin1Char('\'');
    }
    // An update file may switch databases; the connection goes back to the main one.
    if (!mainDatabase.isEmpty() && DbExecSQL(&query, QStringLiteral("use ") + quoteIdentifier(mainDatabase), 0, 0) != 0)
        errors << QStringLiteral("Ошибка возврата к основной БД '") + mainDatabase + QStringLiteral("': ") + DbLastError(&query);
    return errors.join(QStringLiteral("\r\n"));
}

// Only references are kept: both queries must outlive the TableCheck.
TableCheck::TableCheck(DbQuery& showTables, DbQuery& checkRepair)
    : m_showTables(showTables)
    , m_checkRepair(checkRepair)
{
}

// A CHECK or REPAIR may return several message rows. The last one is kept as the row's result.
// When the statement fails, the row keeps its earlier values.
void TableCheck::runOn(TableCheckRow& row, const QString& statement)
{
    // Checking or repairing a large table takes its time: no offer to give it up.
    std::optional<DbConnection::LongWork> patience;
    if (m_checkRepair.connection())
        patience.emplace(*m_checkRepair.connection());
    if (DbExecSQL(&m_checkRepair, statement + QLatin1Char(' ') + quoteIdentifier(row.table), 1, 1) != 0)
        return;
    m_checkRepair.last();
    row.op = m_checkRepair.value(QStringLiteral("Op"));
    row.msgType = m_checkRepair.value(QStringLiteral("Msg_type"));
    row.msgText = m_checkRepair.value(QStringLiteral("Msg_text"));
}

void TableCheck::Check()
{
    // When SHOW TABLES fails, the earlier rows and their results stay.
    if (DbExecSQL(&m_showTables, QStringLiteral("SHOW TABLES"), 1, 1) != 0)
        return;
    m_rows.clear();
    // Column 0 of each SHOW TABLES row is the table name; the result fields start empty until
    // runOn fills them.
    for (m_showTables.first(); !m_showTables.eof(); m_showTables.next())
        m_rows.push_back({m_showTables.value(0), {}, {}, {}});
    for (TableCheckRow& row : m_rows)
        runOn(row, QStringLiteral("CHECK TABLE"));
}

void TableCheck::Repair()
{
    // A repaired row gets its new messages. A second Repair therefore skips the rows whose repair
    // ended in "status".
    for (TableCheckRow& row : m_rows) {
        if (!row.table.isEmpty() && row.msgType != QLatin1String("status"))
            runOn(row, QStringLiteral("REPAIR TABLE"));
    }
}

} // namespace workstation
