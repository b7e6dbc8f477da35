#pragma once

#include "importplugin/odbc/socketwatch.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <stdexcept>

namespace ilquent::odbc {

// A column name as a driver wrote it into a wide buffer of length characters;
// a name some drivers give as UTF-8 bytes, one per character, is decoded as UTF-8.
QString decodedName(const SQLWCHAR* text, qsizetype length);

// A failed ODBC call, with the driver's state and text.
class OdbcError : public std::runtime_error {
public:
    OdbcError(const QString& state, const QString& text);
    const QString& state() const { return m_state; }
    const QString& text() const { return m_text; }
    // As the error log shows it: "<state> - <text>".
    QString message() const;

private:
    QString m_state;
    QString m_text;
};

struct DataSource {
    QString name;
    QString description;
};

// One ODBC environment and connection; the handles are freed with the object.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // User and system data sources, in the driver manager's order.
    static QList<DataSource> dataSources();

    // A server that does not answer for this long, at connect or while a call on
    // the connection waits, ends the call with an error (wentSilent() then tells).
    static constexpr unsigned kSilenceSeconds = 30;

    // Connects without any prompt: a data source lacking its login data fails.
    void connect(const QString& dataSourceName);
    void disconnect();
    bool isConnected() const { return m_connected; }
    // The data source last named for connect, kept after a failed attempt.
    const QString& dataSourceName() const { return m_dataSourceName; }
    void setDataSourceName(const QString& name) { m_dataSourceName = name; }

    // An SQLGetInfo text; empty when the driver gives none.
    QString infoText(SQLUSMALLINT item) const;
    // An SQLGetInfo bit mask or count; 0 when the driver gives none.
    SQLUINTEGER infoNumber(SQLUSMALLINT item) const;
    // The connection's current catalog, empty when the driver reports none.
    QString currentCatalog() const;
    SQLHDBC handle() const { return m_dbc; }

    void setSilenceSeconds(unsigned seconds);
    unsigned silenceSeconds() const { return m_silenceSeconds; }
    // Whether a call waited on a server that did not answer, and the connection was cut.
    bool wentSilent() const { return m_watch && m_watch->silent(); }
    // Whether the driver finds the connection gone (its server closed it or ended
    // its session); false when it cannot tell.
    bool connectionDead() const;
    // Where the connection reaches its server ("127.0.0.1:5432"); empty when unknown.
    QString serverAddress() const { return m_watch ? m_watch->peer() : QString(); }
    // A call on the connection that may wait on its server, watched while the object lives.
    [[nodiscard]] SocketWatch::Call call() const { return SocketWatch::Call(m_watch.get()); }

private:
    // Connects the allocated handle; frees it when the driver refuses.
    void open(const QString& connectionString);
    // Whether the server answers a short query on a connection of its own.
    bool answers(const QString& connectionString) const;
    void freeConnection();

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
    QString m_dataSourceName;
    unsigned m_silenceSeconds = kSilenceSeconds;
    std::unique_ptr<SocketWatch> m_watch;
};

// One statement handle, freed with the object.
class Statement {
public:
    explicit Statement(const Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    SQLHSTMT handle() const { return m_stmt; }
    // Throws the statement's diagnostics when rc is an error.
    void check(SQLRETURN rc) const;

    void execDirect(const QString& sql);
    // Catalog calls; an empty catalog or schema is passed as "any". A driver with
    // schemas lists only its current schema's tables unless allSchemas asks for all.
    void tables(const QString& catalog, const QString& tableTypes, bool allSchemas = false);
    void columns(const QString& catalog, const QString& schema, const QString& table);
    void statistics(const QString& catalog, const QString& schema, const QString& table);
    void primaryKeys(const QString& catalog, const QString& schema, const QString& table);

    bool fetch();
    int columnCount() const;
    QString columnName(int column) const;
    SQLSMALLINT columnType(int column) const;
    // The decimal digits SQLDescribeCol gives (of a second for times).
    int columnDigits(int column) const;

    // Values of the current row, column from 1, read in pieces so long values fit;
    // false for NULL.
    bool getWide(int column, QString& value);
    bool getChars(int column, QByteArray& value);
    bool getBytes(int column, QByteArray& value);
    bool getBit(int column, bool& value);
    bool getDouble(int column, double& value);
    bool getFloat(int column, float& value);
    bool getTimestamp(int column, SQL_TIMESTAMP_STRUCT& value);
    bool getDate(int column, SQL_DATE_STRUCT& value);
    bool getTime(int column, SQL_TIME_STRUCT& value);
    // Text of a catalog result column, empty for NULL.
    QString text(int column);
    qint64 integer(int column, bool* isNull = nullptr);

private:
    struct ColumnDescription {
        SQLSMALLINT type = 0;
        int digits = 0;
    };
    ColumnDescription describeColumn(int column) const;
    bool getPieces(int column, SQLSMALLINT cType, int terminatorSize, QByteArray& value);
    bool getFixed(int column, SQLSMALLINT cType, void* target, SQLLEN size);

    const Connection& m_connection;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

// Throws the diagnostics of a handle when rc is an error.
void checkHandle(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc);

} // namespace ilquent::odbc
