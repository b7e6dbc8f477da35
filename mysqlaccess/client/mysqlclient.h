#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace mysqlaccess {

class RowStore;

// Opaque handles of the client library: a connection and an open result.
struct MySqlHandle;
struct MySqlResult;
struct MySqlStatement;

// Column type codes and flags as the server reports them.
namespace mysqltype {
constexpr unsigned kDecimal = 0, kTiny = 1, kShort = 2, kLong = 3, kFloat = 4, kDouble = 5, kNull = 6, kTimestamp = 7,
                   kLongLong = 8, kInt24 = 9, kDate = 10, kTime = 11, kDateTime = 12, kYear = 13, kNewDate = 14, kVarchar = 15,
                   kBit = 16, kNewDecimal = 246, kEnum = 247, kSet = 248, kTinyBlob = 249, kMediumBlob = 250, kLongBlob = 251,
                   kBlob = 252, kVarString = 253, kString = 254, kGeometry = 255;
}
// No BINARY flag: the server sets it for every _bin collation too, so it tells no
// text from bytes. A column holds bytes by its type and character set alone
// (mysqlaccess::HoldsBytes).
namespace mysqlflag {
constexpr unsigned kNotNull = 1, kPriKey = 2, kUniqueKey = 4, kMultipleKey = 8, kBlob = 16, kUnsigned = 32, kEnum = 256,
                   kAutoIncrement = 512, kSet = 2048;
}

struct ColumnInfo {
    QByteArray name;
    QByteArray table; // the alias the statement gave, else the table's name
    QByteArray defaultValue;
    unsigned type = 0;
    unsigned long length = 0;
    unsigned long maxLength = 0;
    unsigned flags = 0;
    unsigned decimals = 0;
    unsigned charsetNr = 0; // 63: binary
    // Where the value comes from under the server's own names: the column and table
    // behind any alias, and the table's database (empty for an expression).
    QByteArray orgName{};
    QByteArray orgTable{};
    QByteArray database{};
};

// What a statement with bound values came to: errorNumber 0 when it ran.
struct BoundOutcome {
    unsigned errorNumber = 0;
    QByteArray errorText;
    quint64 affectedRows = 0;
    QByteArray info;                      // as info() gives it
    unsigned warnings = 0;                // as warningCount() gives it
    std::optional<QByteArray> firstValue; // of a statement with rows: its first row's first column (NULL: none)
};
// The client library's "unknown error", for a failure the library did not name.
constexpr unsigned kNoBoundValues = 2000;

struct ConnectOptions {
    QByteArray host;
    QByteArray user;
    QByteArray password;
    unsigned port = 0;
    unsigned long clientFlags = 0;
    QByteArray characterSet;
    // TLS with the server verified (its certificate by the system's authorities, its
    // name): a server that offers none is refused before the login.
    bool requireTls = false;
    // Connecting, and each read and write, give up after this long; 0: the library's own.
    unsigned timeoutSeconds = 0;
    // Without timeoutSeconds, how long the connect and the server's greeting may
    // take: a server gone while it took the connection (still in its queue, never
    // greeted) is waited for no longer, instead of for ever.
    unsigned connectTimeoutSeconds = 60;
    // A lost connection is made again by the next call, in a new session; off
    // where the session's settings carry the work (a dump's time zone, its locks).
    bool reconnect = true;
};

// How far one fetchRows call reads: it returns once this many rows, or rows of this
// many bytes, have come (0: no limit).
struct FetchLimit {
    qint64 rows = 0;
    qint64 bytes = 0;
};

// A connection that only sends KILL QUERY gives up after this: what it stops is cut
// meanwhile anyway when the server does not answer.
inline constexpr unsigned kKillTimeoutSeconds = 3;

enum class FetchEnd {
    Limit,   // more rows may follow
    LastRow, // the result is read to its end
    Failed,  // errNo of the connection tells why
};

// The calls of the client library the access layer makes, and nothing else, so a
// scripted stand-in can play servers of every version.
class MySqlClient {
public:
    virtual ~MySqlClient() = default;

    virtual MySqlHandle* init() = 0;
    // Also switches automatic reconnect on (as the options say) and lets close release the structure.
    // False, too, when TLS was required and the connection is plain text.
    virtual bool realConnect(MySqlHandle* handle, const ConnectOptions& options) = 0;
    virtual void close(MySqlHandle* handle) = 0;
    virtual int selectDb(MySqlHandle* handle, const QByteArray& database) = 0;
    virtual int realQuery(MySqlHandle* handle, QByteArrayView statement) = 0;
    // Nothing for a statement without rows, and on failure (errNo tells which).
    virtual MySqlResult* useResult(MySqlHandle* handle) = 0;
    virtual std::vector<ColumnInfo> fetchFields(MySqlResult* result) = 0;
    // False at the end of the rows; values[i] is null for SQL NULL.
    virtual bool fetchRow(MySqlResult* result, const char* const** values, const unsigned long** lengths) = 0;
    // Rows of the handle's result into `rows` (dropped when null) until the limit or
    // the end; rowsRead, when given, counts them as they come.
    virtual FetchEnd fetchRows(MySqlHandle* handle, MySqlResult* result, RowStore* rows, const FetchLimit& limit,
                               std::atomic<qint64>* rowsRead = nullptr);
    // A SELECT whose rows are all to be read at once, over the binary protocol where
    // every value's text comes out as the text protocol writes it: the server then
    // writes no numbers and moments as text, a good part of its work for a big
    // result. False, with nothing run, where that is not so (a statement the server
    // does not prepare or one with parameters, no rows, a FLOAT, DOUBLE, BIT,
    // ZEROFILL or spatial column...): the caller sends it as text then. True: *result
    // as useResult gives it (null on failure, errNo tells why), read by the calls
    // above as theirs.
    virtual bool useBinaryResult(MySqlHandle* /*handle*/, QByteArrayView /*select*/, MySqlResult** /*result*/) { return false; }
    virtual unsigned numFields(MySqlResult* result) = 0;
    // Makes the statement's next result current (a procedure's rows are followed by
    // its own status, and by the rows of each SELECT it ran): true when there is one,
    // read it as useResult gives it; false at the end, and on failure (errNo tells).
    virtual bool nextResult(MySqlHandle* /*handle*/) { return false; }
    // A result not read to its end has its rows read first.
    virtual void freeResult(MySqlResult* result) = 0;
    virtual quint64 affectedRows(MySqlHandle* handle) = 0;
    virtual quint64 insertId(MySqlHandle* handle) = 0;
    // The text of mysql_info ("Rows matched: 1  Changed: 1  Warnings: 0"); empty when none.
    virtual QByteArray info(MySqlHandle* /*handle*/) { return {}; }
    // How many warnings the last statement left (SHOW WARNINGS gives them); 0 where
    // the server keeps none.
    virtual unsigned warningCount(MySqlHandle* /*handle*/) { return 0; }
    virtual unsigned errNo(MySqlHandle* handle) = 0;
    virtual QByteArray error(MySqlHandle* handle) = 0;
    // With a handle the connection's character-set-aware escape, without one the plain one.
    virtual QByteArray escape(MySqlHandle* handle, QByteArrayView text) = 0;
    virtual int refresh(MySqlHandle* handle, unsigned options) = 0;
    virtual QByteArray serverInfo(MySqlHandle* handle) = 0;
    virtual QByteArray clientInfo() = 0;
    virtual QByteArray hostInfo(MySqlHandle* handle) = 0;
    virtual unsigned protoInfo(MySqlHandle* handle) = 0;
    // The server's id of the connection, for KILL; 0 when unknown.
    virtual unsigned long threadId(MySqlHandle* /*handle*/) { return 0; }
    // What ends the statement of connection `threadId` from a connection of its own
    // made with `options` (the ones the connection to stop was made with, so the
    // same TLS rule holds): run it on any thread, it needs nothing of this object.
    // Null where the library has no way.
    virtual std::function<void()> queryKiller(const ConnectOptions& /*options*/, unsigned long /*threadId*/) { return {}; }
    // Whether the server answers a connection of its own made with `options`
    // (connected and ran a statement): run it on any thread, it needs nothing of
    // this object. Null where the library has no way.
    virtual std::function<bool()> serverProbe(const ConnectOptions& /*options*/) { return {}; }
    // Ends the connection at once, from any thread, so that a call waiting on a
    // server that does not answer ends with an error; the connection is not made
    // again on its own, and the handle is closed as usual.
    virtual void cutConnection(MySqlHandle* /*handle*/) {}
    // The connection's last call ended because the user stopped it (its error is
    // the server's "interrupted" or the cut connection, not a fault).
    virtual bool stoppedByUser(MySqlHandle* /*handle*/) { return false; }

    // A SELECT over a prepared statement (the binary protocol), its rows streamed
    // as they come: the server sends numbers and dates as they are stored rather
    // than writing them as text. Null where the library has no such reading (the
    // caller reads over text then); otherwise a statement to close, executed or
    // failed (statementErrNo tells which).
    virtual MySqlStatement* executeRows(MySqlHandle* /*handle*/, QByteArrayView /*select*/) { return nullptr; }
    virtual unsigned statementErrNo(MySqlStatement* /*statement*/) { return 0; }
    virtual QByteArray statementError(MySqlStatement* /*statement*/) { return {}; }
    virtual std::vector<ColumnInfo> statementFields(MySqlStatement* /*statement*/) { return {}; }
    // As fetchRow, each value as the text protocol writes it, except FLOAT and
    // DOUBLE: their shortest text that the server reads back as the same value
    // (a FLOAT's never above the float range, see ShortestFloatText). False at the
    // end of the rows and on failure (statementErrNo tells which).
    virtual bool fetchStatementRow(MySqlStatement* /*statement*/, const char* const** /*values*/,
                                   const unsigned long** /*lengths*/)
    {
        return false;
    }
    virtual void closeStatement(MySqlStatement* /*statement*/) {}

    // A statement whose '?' markers stand for `values`, in order; each value goes
    // apart from the statement, as it is and in pieces (mysql_stmt_send_long_data),
    // so a BLOB travels once and unchanged where as hex in the text it took twice
    // its size, and one up to the server's packet limit is taken. Only where
    // takesBoundValues says so; the caller writes the values into the text otherwise.
    virtual bool takesBoundValues() { return false; }
    virtual BoundOutcome executeBound(MySqlHandle* /*handle*/, QByteArrayView /*statement*/,
                                      const std::vector<QByteArrayView>& /*values*/)
    {
        return {kNoBoundValues, "The client library takes no bound values", 0, {}, 0, {}};
    }
};

// A result freed when it goes out of scope.
struct ResultGuard {
    MySqlClient& client;
    MySqlResult* result;
    ~ResultGuard()
    {
        if (result)
            client.freeResult(result);
    }
};

} // namespace mysqlaccess
