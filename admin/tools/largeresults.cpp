/*
 * Puts a row and byte budget on whole reads and asks the user through message boxes before a read
 * goes past it. AskBeforeLargeResults sets the dataset's budget and installs a callback. The
 * dataset calls it with the rows read so far, and its answer decides whether reading goes on.
 * ConfirmEveryRow asks up front, from the server's row estimate.
 */
#include "admin/tools/largeresults.h"

#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/readonlyquery.h"
#include "platform/uiservice.h"

namespace quarim {

using namespace mysqlaccess;

void AskBeforeLargeResults(TMySQLDatasetBase& dataSet, platform::UiService& ui)
{
    dataSet.SetReadBudget(kRowsBeforeAsking, kBytesBeforeAsking);
    // The callback holds ui by reference, so ui must outlive every read of this dataset.
    dataSet.OnLargeResult = [&ui](qint64 rowsRead) {
        const QString rows = QString::number(rowsRead);
        // Fewer rows than the budget's: their bytes reached the budget first.
        const QString what = rowsRead < kRowsBeforeAsking
            ? QStringLiteral("The result is larger than %1 MB (%2 rows read).").arg(kBytesBeforeAsking >> 20).arg(rows)
            : QStringLiteral("The result has more than %1 rows.").arg(rows);
        const QString text = what
            + QStringLiteral("\n\nRead all of it? Every row read is kept in memory. No shows the first %1 rows and "
                             "stops the statement.")
                  .arg(rows);
        return ui.messageBox(QStringLiteral("Large result"), text, platform::MsgIcon::Question,
                             platform::MsgYes | platform::MsgNo, platform::MsgNo)
            == platform::MsgYes;
    };
}

qint64 EstimatedRows(TMySQLServer& server, const QString& database, const QString& table)
{
    // The schema and table names are escaped by the server before they are put between the quotes.
    const std::unique_ptr<TMySQLDataset> estimate = mysqlaccess::OpenReadOnlyQuery(
        server,
        QStringLiteral("select table_rows from information_schema.tables where table_schema = '%1' and "
                       "table_name = '%2'")
            .arg(server.EscapeString(database), server.EscapeString(table)));
    // No matching row, or a NULL count, gives -1.
    if (estimate->IsEmpty() || estimate->Fields(0)->IsNull())
        return -1;
    return estimate->Fields(0)->AsLargeInt();
}

EveryRowAnswer ConfirmEveryRow(TMySQLServer& server, const QString& database, const QString& table, platform::UiService& ui)
{
    const qint64 rows = EstimatedRows(server, database, table);
    // A table at exactly 100000 rows is not asked about, and neither is one with no estimate (-1).
    if (rows <= kRowsBeforeAsking)
        return EveryRowAnswer::NotAsked;
    const QString text = QStringLiteral("Table %1 holds about %2 rows.\n\nRead them all? Every row read is kept in memory: "
                                        "on a table this size that takes long and much memory.")
                             .arg(table, QString::number(rows));
    return ui.messageBox(QStringLiteral("Fetch all"), text, platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo,
                         platform::MsgNo)
            == platform::MsgYes
        ? EveryRowAnswer::Yes
        : EveryRowAnswer::No;
}

} // namespace quarim
