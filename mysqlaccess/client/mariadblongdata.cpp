/*
 * Runs one statement whose '?' markers are bound to byte values, each value sent to the server as
 * long data in pieces rather than written into the statement's text. executeWithLongData prepares
 * the statement, checks that the marker count matches, binds every marker as an empty LONG BLOB,
 * streams the values, and executes. It then gathers affected rows, info and warnings, and for a
 * statement with a result set also the first column of its first row through firstValue. The
 * prepared handle is closed by StatementCloser on every return, and each failure comes back as a
 * BoundOutcome carrying the library's error.
 */
#include "mysqlaccess/client/mariadblongdata.h"

#include <errmsg.h>

#include <algorithm>
#include <memory>

namespace mysqlaccess {
namespace {

// Each piece is one packet of its own, well below any server's packet limit.
constexpr qsizetype kLongDataPiece = qsizetype(1) << 20;
// Enough for a count or any number's text.
constexpr size_t kFirstValueBytes = 64;

// Lets the unique_ptr close the prepared statement on every return path, the failing ones
// included.
struct StatementCloser {
    void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};

BoundOutcome failureOf(MYSQL_STMT* statement)
{
    // The error number and text come from the statement, not the connection; the counts and texts
    // of a successful run stay zero and empty.
    return {mysql_stmt_errno(statement), QByteArray(mysql_stmt_error(statement)), 0, {}, 0, {}};
}

// The first column of the first row, as text; a NULL or no row is an empty
// text, a failure nothing. The rest of the rows go with the statement.
std::optional<QByteArray> firstValue(MYSQL_STMT* statement)
{
    char text[kFirstValueBytes] = {};
    unsigned long length = 0;
    my_bool isNull = 0;
    MYSQL_BIND bind{};
    bind.buffer_type = MYSQL_TYPE_STRING;
    bind.buffer = text;
    bind.buffer_length = sizeof text;
    bind.length = &length;
    bind.is_null = &isNull;
    if (mysql_stmt_bind_result(statement, &bind) != 0)
        return std::nullopt;
    // MYSQL_DATA_TRUNCATED means the value outgrew the 64-byte buffer: a 100-byte value reports
    // length 100, and the min below keeps only its first 64 bytes.
    const int fetched = mysql_stmt_fetch(statement);
    if (fetched == MYSQL_NO_DATA)
        return QByteArray();
    if (fetched != 0 && fetched != MYSQL_DATA_TRUNCATED)
        return std::nullopt;
    return isNull ? QByteArray() : QByteArray(text, qsizetype(std::min<unsigned long>(length, sizeof text)));
}

} // namespace

BoundOutcome executeWithLongData(MYSQL* connection, QByteArrayView statement, const std::vector<QByteArrayView>& values)
{
    const std::unique_ptr<MYSQL_STMT, StatementCloser> prepared(mysql_stmt_init(connection));
    if (!prepared)
        return {mysql_errno(connection), QByteArray(mysql_error(connection)), 0, {}, 0, {}};
    MYSQL_STMT* s = prepared.get();
    if (mysql_stmt_prepare(s, statement.data(), static_cast<unsigned long>(statement.size())) != 0)
        return failureOf(s);
    // A mismatch is reported before anything is bound or sent: two markers for three values gives
    // "The statement has 2 markers for 3 values".
    if (mysql_stmt_param_count(s) != values.size())
        return {CR_UNKNOWN_ERROR,
                QByteArray("The statement has ") + QByteArray::number(qulonglong(mysql_stmt_param_count(s))) + " markers for "
                    + QByteArray::number(qulonglong(values.size())) + " values",
                0,
                {},
                0,
                {}};
    std::vector<MYSQL_BIND> binds(values.size());
    char nothing = 0;
    for (MYSQL_BIND& bind : binds) {
        bind = MYSQL_BIND{};
        bind.buffer_type = MYSQL_TYPE_LONG_BLOB;
        // An empty value is this empty buffer; the others come as long data.
        bind.buffer = &nothing;
        bind.buffer_length = 0;
    }
    // Binding must come before mysql_stmt_send_long_data; with no markers there is nothing to
    // bind.
    if (!values.empty() && mysql_stmt_bind_param(s, binds.data()) != 0)
        return failureOf(s);
    for (size_t i = 0; i < values.size(); ++i) {
        const QByteArrayView value = values[i];
        // A 2.5 MiB value goes as pieces of 1 MiB, 1 MiB and 0.5 MiB; an empty value sends nothing
        // and keeps the empty bound buffer.
        for (qsizetype at = 0; at < value.size(); at += kLongDataPiece) {
            const qsizetype piece = std::min(kLongDataPiece, value.size() - at);
            if (mysql_stmt_send_long_data(s, static_cast<unsigned>(i), value.data() + at, static_cast<unsigned long>(piece)) != 0)
                return failureOf(s);
        }
    }
    if (mysql_stmt_execute(s) != 0)
        return failureOf(s);
    // Info and warning count are read straight after the execute, before firstValue fetches from
    // the result.
    const char* info = mysql_info(connection);
    BoundOutcome outcome{0,
                         {},
                         static_cast<quint64>(mysql_stmt_affected_rows(s)),
                         info ? QByteArray(info) : QByteArray(),
                         mysql_warning_count(connection),
                         {}};
    // The metadata only tells whether the statement returns columns, so it is freed at once.
    if (MYSQL_RES* columns = mysql_stmt_result_metadata(s)) {
        mysql_free_result(columns);
        if (auto first = firstValue(s); !first)
            return failureOf(s);
        else
            outcome.firstValue = *first;
    }
    return outcome;
}

} // namespace mysqlaccess
