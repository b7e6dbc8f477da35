#pragma once

#include "platform/outcome.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace workstation {

class DbQuery;

// Rows older than this many months are old enough to delete.
inline constexpr int kClearAgeMonths = 8;

// One group of the clearing window: its label and whether "Очистить" is enabled.
struct ClearGroupState {
    QString label = QStringLiteral("Записей для удаления");
    bool enabled = true;
};

enum class ClearTable { Payments, Telegrams };

// Counts the old rows of the table and describes them in `state`; false (state
// untouched) when the count failed.
bool FillClearGroup(DbQuery& query, ClearTable table, ClearGroupState& state);
// Deletes the old rows and optimises the table; fails with the server's reason.
platform::Outcome ClearOldRows(DbQuery& query, ClearTable table);

// The database update files of a folder: regular files whose extension is ".sql"
// in any case, names starting with '.' skipped, in the folder's listing order.
QStringList FindUpdateFiles(const QString& folder);
// Runs each file (code page 1251 text) on the query and deletes it after it ran;
// an empty file is left alone. Then returns the connection to the main database.
// The result is the error text, lines separated by "\r\n"; empty when all went well.
QString RunUpdateFiles(DbQuery& query, const QString& folder, const QStringList& names, const QString& mainDatabase);

// One row of the check-and-repair grid.
struct TableCheckRow {
    QString table;
    QString op;
    QString msgType;
    QString msgText;
};

// The table check of the main database: "Проверить" lists the tables and checks
// each, "Исправить" repairs every row whose last message was not a "status".
class TableCheck {
public:
    TableCheck(DbQuery& showTables, DbQuery& checkRepair);
    void Check();
    void Repair();
    const std::vector<TableCheckRow>& Rows() const { return m_rows; }

private:
    void runOn(TableCheckRow& row, const QString& statement);

    DbQuery& m_showTables;
    DbQuery& m_checkRepair;
    std::vector<TableCheckRow> m_rows;
};

} // namespace workstation
