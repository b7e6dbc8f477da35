#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {
class UiService;
}

namespace mysqlaccess {
class TMySQLDatasetBase;
class TMySQLServer;
} // namespace mysqlaccess

namespace quarim {

// The windows read a result whole only up to here before they ask: the rows read
// stay in memory for the grid.
constexpr qint64 kRowsBeforeAsking = 100000;
constexpr qint64 kBytesBeforeAsking = qint64(64) << 20;

// A whole read of the dataset that passes that budget asks the user whether to
// read on (No, the default: the rows read so far are shown and the statement is
// stopped on the server).
void AskBeforeLargeResults(mysqlaccess::TMySQLDatasetBase& dataSet, platform::UiService& ui);

// Before every row of a table is read at once: the user is asked when the table
// holds more than the budget (as the server estimates it). Only a Yes reads past the
// budget unasked; NotAsked reads with the budget asking on the way (an estimate is
// no count), as does a table without one (a view).
enum class EveryRowAnswer { NotAsked, Yes, No };
EveryRowAnswer ConfirmEveryRow(mysqlaccess::TMySQLServer& server, const QString& database, const QString& table,
                               platform::UiService& ui);

// The server's estimate of a table's rows; -1 when it has none.
qint64 EstimatedRows(mysqlaccess::TMySQLServer& server, const QString& database, const QString& table);

} // namespace quarim
