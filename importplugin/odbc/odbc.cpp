/*
 * Wraps the ODBC 3 wide-character API for reading a source: Connection owns the environment and
 * connection handles, and Statement owns a statement handle on a Connection that must outlive it.
 * Failing calls go through checkHandle, which turns the first diagnostic record into an OdbcError.
 * Calls that may wait on the server first take a SocketWatch::Call from the connection, so the
 * watch set up in open() can cut a silent server off. connect() must precede any Statement, since
 * only it allocates the connection handle; values are read with SQLGetData, variable-length ones
 * in pieces by getPieces.
 */
#include "importplugin/odbc/odbc.h"

#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

namespace ilquent::odbc {
namespace {

// wide() and fromWide() reinterpret QString's UTF-16 storage directly as SQLWCHAR, which holds
// only when both are two bytes wide.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 wide characters");

// Sizes in bytes of the buffers SQLGetData fills; getPieces starts at 256 and continues in pieces
// of at most 16384.
constexpr SQLLEN kPieceSize = 16384;
constexpr SQLLEN kFirstPieceSize = 256;
constexpr SQLSMALLINT kNameBufferChars = 512;

SQLWCHAR* wide(const QString& text)
{
    // Points into the QString's own buffer, so the string must stay alive and unchanged until the
    // ODBC call returns; the cast drops const because the W functions take non-const pointers.
    return reinterpret_cast<SQLWCHAR*>(const_cast<ushort*>(text.utf16()));
}

QString fromWide(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// NULL for "any", so an empty catalog does not restrict a driver that has none.
SQLWCHAR* optionalWide(const QString& text)
{
    return text.isEmpty() ? nullptr : wide(text);
}

SQLSMALLINT nameLength(const QString& text)
{
    // 0 goes with the null pointer optionalWide gives; otherwise the length in UTF-16 units, which
    // the W functions count as characters.
    return text.isEmpty() ? 0 : static_cast<SQLSMALLINT>(text.size());
}

} // namespace

OdbcError::OdbcError(const QString& state, const QString& text)
    : std::runtime_error((state + QStringLiteral(" - ") + text).toStdString())
    , m_state(state)
    , m_text(text)
{
}

QString OdbcError::message() const
{
    return m_state + QStringLiteral(" - ") + m_text;
}

void checkHandle(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc)
{
    // SQL_SUCCESS_WITH_INFO passes through SQL_SUCCEEDED, and SQL_NO_DATA is left for callers such
    // as fetch() to interpret.
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    if (rc == SQL_INVALID_HANDLE)
        throw OdbcError(QStringLiteral("HY000"), QStringLiteral("Invalid handle"));
    // Five state characters plus a terminator; only record 1 is read.
    std::array<SQLWCHAR, 6> state{};
    std::array<SQLWCHAR, SQL_MAX_MESSAGE_LENGTH> text{};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN diag = SQLGetDiagRecW(handleType, handle, 1, state.data(), &native, text.data(),
                                          static_cast<SQLSMALLINT>(text.size()), &length);
    if (!SQL_SUCCEEDED(diag))
        throw OdbcError(QStringLiteral("HY000"), QStringLiteral("ODBC call failed"));
    // length is what the driver wanted to write and can exceed the buffer when the message was
    // cut, so it is clamped to the buffer less its terminator.
    throw OdbcError(fromWide(state.data(), 5), fromWide(text.data(), std::min<qsizetype>(length, text.size() - 1)));
}

Connection::Connection()
{
    checkHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env));
    const SQLRETURN rc = SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // A throwing constructor never runs the destructor, so the environment is freed here before
    // the error is thrown.
    if (!SQL_SUCCEEDED(rc)) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        checkHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, rc);
    }
}

Connection::~Connection()
{
    disconnect();
    // disconnect() frees the connection handle first: it belongs to the environment freed after
    // it.
    if (m_env != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

QList<DataSource> Connection::dataSources()
{
    // A Connection of its own gives the environment handle; it is never connected, and its
    // destructor frees it on return or throw.
    Connection environment;
    QList<DataSource> result;
    std::array<SQLWCHAR, SQL_MAX_DSN_LENGTH + 1> name{};
    std::array<SQLWCHAR, kNameBufferChars> description{};
    // SQL_FETCH_FIRST starts the enumeration at the first source; each later call asks for the
    // next until SQL_NO_DATA.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT nameLen = 0, descriptionLen = 0;
        const SQLRETURN rc
            = SQLDataSourcesW(environment.m_env, direction, name.data(), static_cast<SQLSMALLINT>(name.size()), &nameLen,
                              description.data(), static_cast<SQLSMALLINT>(description.size()), &descriptionLen);
        if (rc == SQL_NO_DATA)
            break;
        checkHandle(SQL_HANDLE_ENV, environment.m_env, rc);
        result.append({fromWide(name.data(), std::min<qsizetype>(nameLen, name.size() - 1)),
                       fromWide(description.data(), std::min<qsizetype>(descriptionLen, description.size() - 1))});
        direction = SQL_FETCH_NEXT;
    }
    return result;
}

void Connection::connect(const QString& dataSourceName)
{
    // The previous connection and its watch go first, so connect can be called again on the same
    // object.
    disconnect();
    m_dataSourceName = dataSourceName;
    checkHandle(SQL_HANDLE_ENV, m_env, SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc));
    // Braces keep a name with ";" or "=" from adding attributes of its own; plain
    // names go bare, since some drivers read the braces as part of the name.
    QString name = dataSourceName;
    // A name with any of these is braced, a closing brace inside doubled: "a;b" becomes "{a;b}",
    // "a}b" becomes "{a}}b}".
    if (name.contains(QLatin1Char(';')) || name.contains(QLatin1Char('=')) || name.contains(QLatin1Char('{'))
        || name.contains(QLatin1Char('}')))
        name = QLatin1Char('{') + name.replace(QStringLiteral("}"), QStringLiteral("}}")) + QLatin1Char('}');
    open(QStringLiteral("DSN=%1;").arg(name));
    // PostgreSQL's driver reads a whole result into memory unless told to read it
    // by a cursor, some rows at a time: a table larger than memory would not pass.
    if (m_connected && infoText(SQL_DBMS_NAME).compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        disconnect();
        checkHandle(SQL_HANDLE_ENV, m_env, SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc));
        open(QStringLiteral("DSN=%1;UseDeclareFetch=1;Fetch=1000;").arg(name));
    }
}

void Connection::open(const QString& connectionString)
{
    std::array<SQLWCHAR, 1024> completed{};
    SQLSMALLINT completedLength = 0;
    // A server that takes the connection but never answers ends the connect (where the driver keeps the attribute).
    SQLSetConnectAttrW(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(m_silenceSeconds)), 0);
    // Sockets open before and after the connect are compared, so the watch gets those that
    // appeared during SQLDriverConnectW.
    const std::vector<SocketWatch::Socket> before = SocketWatch::openSockets();
    const SQLRETURN rc
        = SQLDriverConnectW(m_dbc, nullptr, wide(connectionString), static_cast<SQLSMALLINT>(connectionString.size()),
                            completed.data(), static_cast<SQLSMALLINT>(completed.size()), &completedLength, SQL_DRIVER_NOPROMPT);
    // checkHandle throws the driver's diagnostics after the handle is freed; for SQL_NO_DATA it
    // returns instead, and the handle is freed with the connection left closed.
    if (!SQL_SUCCEEDED(rc)) {
        try {
            checkHandle(SQL_HANDLE_DBC, m_dbc, rc);
        } catch (...) {
            freeConnection();
            throw;
        }
        freeConnection();
        return;
    }
    m_connected = true;
    // The sockets the driver opened for its server (none for a file such as SQLite's).
    m_watch = std::make_unique<SocketWatch>(SocketWatch::added(before, SocketWatch::openSockets()),
                                            std::chrono::seconds(m_silenceSeconds),
                                            [this, connectionString] { return answers(connectionString); });
}

bool Connection::answers(const QString& connectionString) const
{
    // A short wait of its own: a server that does not answer this is silent.
    constexpr SQLULEN kProbeSeconds = 3;
    // A separate connection handle, so the probe never waits behind the call it judges; the guards
    // undo each step in reverse order: free the statement, disconnect, free the handle.
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &dbc)))
        return false;
    const auto freeDbc = qScopeGuard([dbc] { SQLFreeHandle(SQL_HANDLE_DBC, dbc); });
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kProbeSeconds), 0);
    std::array<SQLWCHAR, 1024> completed{};
    SQLSMALLINT completedLength = 0;
    if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, wide(connectionString), static_cast<SQLSMALLINT>(connectionString.size()),
                                         completed.data(), static_cast<SQLSMALLINT>(completed.size()), &completedLength,
                                         SQL_DRIVER_NOPROMPT)))
        return false;
    const auto disconnectDbc = qScopeGuard([dbc] { SQLDisconnect(dbc); });
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement)))
        return false;
    const auto freeStatement = qScopeGuard([statement] { SQLFreeHandle(SQL_HANDLE_STMT, statement); });
    SQLSetStmtAttrW(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(kProbeSeconds), 0);
    const QString probe = QStringLiteral("select 1");
    // The server counts as answering only when the query runs and one row is fetched; any failure
    // counts as silent.
    return SQL_SUCCEEDED(SQLExecDirectW(statement, wide(probe), static_cast<SQLINTEGER>(probe.size())))
        && SQL_SUCCEEDED(SQLFetch(statement));
}

void Connection::setSilenceSeconds(unsigned seconds)
{
    m_silenceSeconds = seconds;
    // An existing watch takes the new limit at once; the login timeout applies from the next open.
    if (m_watch)
        m_watch->setSilence(std::chrono::seconds(seconds));
}

void Connection::disconnect()
{
    if (m_connected) {
        // SQLDisconnect is watched like other calls that may wait on the server, which is why the
        // watch is reset only after it.
        const SocketWatch::Call waiting = call();
        SQLDisconnect(m_dbc);
    }
    m_watch.reset();
    m_connected = false;
    // m_dbc is set back to null, so a second disconnect frees nothing twice.
    freeConnection();
}

void Connection::freeConnection()
{
    if (m_dbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = SQL_NULL_HDBC;
}

QString Connection::infoText(SQLUSMALLINT item) const
{
    if (!m_connected)
        return {};
    std::array<SQLWCHAR, kNameBufferChars> buffer{};
    SQLSMALLINT length = 0;
    const SocketWatch::Call waiting = call();
    const SQLRETURN rc
        = SQLGetInfoW(m_dbc, item, buffer.data(), static_cast<SQLSMALLINT>(buffer.size() * sizeof(SQLWCHAR)), &length);
    if (!SQL_SUCCEEDED(rc))
        return {};
    return fromWide(buffer.data(), std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), buffer.size() - 1));
}

SQLUINTEGER Connection::infoNumber(SQLUSMALLINT item) const
{
    if (!m_connected)
        return 0;
    SQLUINTEGER value = 0;
    const SocketWatch::Call waiting = call();
    // A numeric item has a fixed size, so no length is asked for.
    const SQLRETURN rc = SQLGetInfoW(m_dbc, item, &value, sizeof value, nullptr);
    return SQL_SUCCEEDED(rc) ? value : 0;
}

bool Connection::connectionDead() const
{
    if (!m_connected)
        return false;
    // Starting at SQL_CD_FALSE makes a failed query report the connection as alive.
    SQLUINTEGER dead = SQL_CD_FALSE;
    // Some drivers ask their server: the watch keeps a silent one from holding us.
    const SocketWatch::Call waiting = call();
    const SQLRETURN rc = SQLGetConnectAttrW(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

QString Connection::currentCatalog() const
{
    if (!m_connected)
        return {};
    std::array<SQLWCHAR, kNameBufferChars> buffer{};
    SQLINTEGER length = 0;
    const SocketWatch::Call waiting = call();
    const SQLRETURN rc = SQLGetConnectAttrW(m_dbc, SQL_ATTR_CURRENT_CATALOG, buffer.data(),
                                            static_cast<SQLINTEGER>(buffer.size() * sizeof(SQLWCHAR)), &length);
    // A length of 0 or below, as for no catalog or SQL_NULL_DATA, gives an empty name.
    if (!SQL_SUCCEEDED(rc) || length <= 0)
        return {};
    return fromWide(buffer.data(), std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), buffer.size() - 1));
}

Statement::Statement(const Connection& connection)
    : m_connection(connection)
{
    // The connection's handle exists only after connect(); on a throw m_stmt stays null and no
    // destructor runs.
    checkHandle(SQL_HANDLE_DBC, connection.handle(), SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &m_stmt));
}

Statement::~Statement()
{
    // Freed under a watched call, like the other statement calls that reach the server.
    if (m_stmt != SQL_NULL_HSTMT) {
        const SocketWatch::Call waiting = m_connection.call();
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }
}

void Statement::check(SQLRETURN rc) const
{
    checkHandle(SQL_HANDLE_STMT, m_stmt, rc);
}

void Statement::execDirect(const QString& sql)
{
    const SocketWatch::Call waiting = m_connection.call();
    check(SQLExecDirectW(m_stmt, wide(sql), static_cast<SQLINTEGER>(sql.size())));
}

void Statement::tables(const QString& catalog, const QString& tableTypes, bool allSchemas)
{
    const SocketWatch::Call waiting = m_connection.call();
    const QString any = QStringLiteral("%");
    // The table pattern is always "%"; the schema is "%" only when all schemas are asked for, and
    // otherwise goes as NULL.
    const QString schema = allSchemas ? any : QString();
    check(SQLTablesW(m_stmt, optionalWide(catalog), nameLength(catalog), optionalWide(schema), nameLength(schema), wide(any),
                     nameLength(any), wide(tableTypes), nameLength(tableTypes)));
}

void Statement::columns(const QString& catalog, const QString& schema, const QString& table)
{
    const SocketWatch::Call waiting = m_connection.call();
    const QString any = QStringLiteral("%");
    check(SQLColumnsW(m_stmt, optionalWide(catalog), nameLength(catalog), optionalWide(schema), nameLength(schema), wide(table),
                      nameLength(table), wide(any), nameLength(any)));
}

void Statement::statistics(const QString& catalog, const QString& schema, const QString& table)
{
    const SocketWatch::Call waiting = m_connection.call();
    // SQL_INDEX_ALL lists non-unique indexes too; SQL_ENSURE asks the driver for exact statistics.
    check(SQLStatisticsW(m_stmt, optionalWide(catalog), nameLength(catalog), optionalWide(schema), nameLength(schema),
                         wide(table), nameLength(table), SQL_INDEX_ALL, SQL_ENSURE));
}

void Statement::primaryKeys(const QString& catalog, const QString& schema, const QString& table)
{
    const SocketWatch::Call waiting = m_connection.call();
    check(SQLPrimaryKeysW(m_stmt, optionalWide(catalog), nameLength(catalog), optionalWide(schema), nameLength(schema),
                          wide(table), nameLength(table)));
}

bool Statement::fetch()
{
    const SocketWatch::Call waiting = m_connection.call();
    const SQLRETURN rc = SQLFetch(m_stmt);
    // SQL_NO_DATA ends the result set; any other failure throws.
    if (rc == SQL_NO_DATA)
        return false;
    check(rc);
    return true;
}

int Statement::columnCount() const
{
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(m_stmt, &count));
    return count;
}

QString Statement::columnName(int column) const
{
    std::array<SQLWCHAR, kNameBufferChars> name{};
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    check(SQLDescribeColW(m_stmt, static_cast<SQLUSMALLINT>(column), name.data(), static_cast<SQLSMALLINT>(name.size()), &length,
                          &type, &size, &digits, &nullable));
    // decodedName stops at the first NUL and repairs names some drivers give as widened UTF-8
    // bytes.
    return decodedName(name.data(), std::min<qsizetype>(length, name.size() - 1));
}

QString decodedName(const SQLWCHAR* text, qsizetype length)
{
    // Some drivers (SQLite's) count the name in UTF-8 bytes and widen each byte to
    // a character of its own: such a name is decoded as the UTF-8 it is.
    const qsizetype end = std::find(text, text + length, SQLWCHAR(0)) - text;
    QByteArray bytes;
    bool eightBit = false;
    for (qsizetype i = 0; i < end; ++i) {
        // A unit above 0xFF cannot be a widened byte, so the text is taken as UTF-16 as it stands.
        if (text[i] > 0xFF)
            return fromWide(text, end);
        eightBit = eightBit || text[i] >= 0x80;
        bytes += char(text[i]);
    }
    // Two units 0xC3 0xA9 decode to "é"; an all-ASCII name needs no decoding, and bytes that are
    // not valid UTF-8 fall back to the units as Latin-1 characters.
    if (eightBit) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(bytes);
        if (!utf8.hasError())
            return decoded;
    }
    return fromWide(text, end);
}

Statement::ColumnDescription Statement::describeColumn(int column) const
{
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    std::array<SQLWCHAR, kNameBufferChars> name{};
    check(SQLDescribeColW(m_stmt, static_cast<SQLUSMALLINT>(column), name.data(), static_cast<SQLSMALLINT>(name.size()), &length,
                          &type, &size, &digits, &nullable));
    // Nothing is cached: columnType and columnDigits each ask the driver again.
    return {type, digits};
}

SQLSMALLINT Statement::columnType(int column) const
{
    return describeColumn(column).type;
}

int Statement::columnDigits(int column) const
{
    return describeColumn(column).digits;
}

bool Statement::getPieces(int column, SQLSMALLINT cType, int terminatorSize, QByteArray& value)
{
    value.resize(0);
    // A small first piece: most values fit, and some drivers fill the whole buffer
    // they are given. A longer value then comes in pieces of its remaining length.
    SQLLEN pieceSize = kFirstPieceSize;
    for (;;) {
        const qsizetype at = value.size();
        // Each pass grows value by pieceSize and lets SQLGetData write into the new tail; text
        // types end every piece with a terminator of terminatorSize bytes, so the data is
        // pieceSize less it.
        value.resize(at + pieceSize);
        SQLLEN indicator = 0;
        const SocketWatch::Call waiting = m_connection.call();
        const SQLRETURN rc
            = SQLGetData(m_stmt, static_cast<SQLUSMALLINT>(column), cType, value.data() + at, pieceSize, &indicator);
        // Everything was read by an earlier piece; the tail just added is dropped.
        if (rc == SQL_NO_DATA) {
            value.resize(at);
            return true;
        }
        check(rc);
        // NULL gives false with an empty value, telling it apart from an empty string, which gives
        // true.
        if (indicator == SQL_NULL_DATA) {
            value.resize(0);
            return false;
        }
        const SQLLEN room = pieceSize - terminatorSize;
        // SQL_NO_TOTAL or a value larger than the room means the piece was filled; otherwise
        // indicator is the rest, which fits. For 1000 bytes of narrow text, the 256-byte first
        // piece holds 255; the rest is 745, so the next piece is 746 bytes and returns
        // SQL_SUCCESS.
        const SQLLEN got = (indicator == SQL_NO_TOTAL || indicator > room) ? room : indicator;
        value.resize(at + got);
        if (rc == SQL_SUCCESS)
            return true;
        // Without a total, or with more than 16384 bytes left, the next piece is 16384; otherwise
        // exactly the rest plus a terminator.
        pieceSize = indicator == SQL_NO_TOTAL || indicator - got > kPieceSize ? kPieceSize : indicator - got + terminatorSize;
    }
}

bool Statement::getFixed(int column, SQLSMALLINT cType, void* target, SQLLEN size)
{
    SQLLEN indicator = 0;
    const SocketWatch::Call waiting = m_connection.call();
    check(SQLGetData(m_stmt, static_cast<SQLUSMALLINT>(column), cType, target, size, &indicator));
    // Fixed-size types arrive whole in one call; only NULL is reported here, any error throws from
    // check.
    return indicator != SQL_NULL_DATA;
}

bool Statement::getWide(int column, QString& value)
{
    QByteArray bytes;
    if (!getPieces(column, SQL_C_WCHAR, sizeof(SQLWCHAR), bytes))
        return false;
    // The byte count becomes UTF-16 units; getPieces has already cut the terminator.
    value = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / qsizetype(sizeof(SQLWCHAR)));
    return true;
}

bool Statement::getChars(int column, QByteArray& value)
{
    return getPieces(column, SQL_C_CHAR, 1, value);
}

bool Statement::getBytes(int column, QByteArray& value)
{
    // Binary data carries no terminator, so every byte of a piece is data.
    return getPieces(column, SQL_C_BINARY, 0, value);
}

bool Statement::getBit(int column, bool& value)
{
    unsigned char bit = 0;
    const bool present = getFixed(column, SQL_C_BIT, &bit, sizeof bit);
    // On NULL the bit stays 0, so value is false as well as the return.
    value = bit != 0;
    return present;
}

bool Statement::getDouble(int column, double& value)
{
    return getFixed(column, SQL_C_DOUBLE, &value, sizeof value);
}

bool Statement::getFloat(int column, float& value)
{
    return getFixed(column, SQL_C_FLOAT, &value, sizeof value);
}

bool Statement::getTimestamp(int column, SQL_TIMESTAMP_STRUCT& value)
{
    return getFixed(column, SQL_C_TYPE_TIMESTAMP, &value, sizeof value);
}

bool Statement::getDate(int column, SQL_DATE_STRUCT& value)
{
    return getFixed(column, SQL_C_TYPE_DATE, &value, sizeof value);
}

bool Statement::getTime(int column, SQL_TIME_STRUCT& value)
{
    return getFixed(column, SQL_C_TYPE_TIME, &value, sizeof value);
}

QString Statement::text(int column)
{
    QString value;
    // NULL and an empty string both give an empty QString; getWide tells them apart.
    return getWide(column, value) ? value : QString();
}

qint64 Statement::integer(int column, bool* isNull)
{
    SQLBIGINT value = 0;
    const bool present = getFixed(column, SQL_C_SBIGINT, &value, sizeof value);
    // isNull is optional: a NULL reads as 0, so without it NULL and 0 look alike.
    if (isNull)
        *isNull = !present;
    return present ? value : 0;
}

} // namespace ilquent::odbc
