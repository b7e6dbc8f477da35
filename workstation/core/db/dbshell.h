#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace workstation {

class DbQuery;

// The shared SQL operations every window runs its statements through: 0 for
// success, 1 for failure with the text in DbLastError(query), defaults instead of errors.

// Runs every ';'-separated statement of the text on the query (opened when open
// is not 0, else executed); a failing statement does not stop the next ones.
[[nodiscard]] int DbExecSQL(DbQuery* dataset, const QString& sql, int open, int wait);
// The error text of the last failing DbExecSQL on the query; emptied by every call.
// Without a query, the reason DbExecSQL refuses one.
QString DbLastError(const DbQuery* dataset);

// The current row's field as text; "" without a query, field or value.
QString DbGetString(const DbQuery* dataset, const QString& fieldName);
// 0 and *error = 1 when the value is no 32-bit decimal integer; *error is left
// alone on success.
int DbGetInt(const DbQuery* dataset, const QString& fieldName, int* error = nullptr);
// '.' is the decimal separator; 0 when the value is no number.
double DbGetFloat(const DbQuery* dataset, const QString& fieldName);

// The pieces of a statement text: those ended by a ';' outside string literals,
// and what follows the last such ';' (nothing when the text ends with it).
struct SqlPieces {
    std::vector<QString> ended;
    std::optional<QString> tail;
};
SqlPieces splitSqlText(const QString& text);

// Shows the SQL wait cursor while DbExecSQL runs; the program gives the real one
// to its connections (DbConnection::setWaitCursor), without it nothing is shown.
class SqlWaitCursor {
public:
    virtual ~SqlWaitCursor() = default;
    virtual void show() = 0;
    virtual void restore() = 0;
};

} // namespace workstation
