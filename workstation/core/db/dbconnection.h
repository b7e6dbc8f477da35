#pragma once

#include <QString>

#include <functional>

#include <optional>
#include <vector>

struct st_mysql;

namespace workstation {

// All rows of one statement's first result set, already in Unicode.
struct DbResult {
    bool hasResultSet = false;
    std::vector<QString> fieldNames;
    std::vector<std::vector<std::optional<QString>>> rows; // nullopt = NULL
    unsigned long long affectedRows = 0;
};

// One connection to the MySQL server. The workstation's texts are code page 1251,
// so the connection speaks cp1251, and its session is lenient about conversions
// the statements rely on.
class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    void setHostName(const QString& host) { m_host = host; }
    void setPort(int port) { m_port = port; }
    void setUser(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }
    void setDatabase(const QString& database) { m_database = database; }
    const QString& hostName() const { return m_host; }
    int port() const { return m_port; }
    const QString& user() const { return m_user; }
    const QString& database() const { return m_database; }

    // Throws DbError; does nothing when already connected.
    void connect();
    void disconnect();
    bool connected() const { return m_mysql != nullptr; }

    // Whether the statement monitor sees this connection's statements. The work
    // journal turns it off for its own connection: its statements would else come
    // back to it as journal records, without end.
    void setTraced(bool traced) { m_traced = traced; }
    bool traced() const { return m_traced; }

    // Runs one statement (connecting first when needed) and reads and frees every
    // result it produced, so the connection never gets out of sync. A connection
    // the server has dropped (a restart) is opened again once for the statement,
    // unless that could repeat work: inside a transaction, or a change that may
    // already have reached the server. Throws DbError.
    DbResult execute(const QString& sql);

    // Told when the connection is found lost and when it is opened again, with a
    // line for the work journal.
    using StateObserver = std::function<void(bool connected, const QString& line)>;
    void setStateObserver(StateObserver observer) { m_observer = std::move(observer); }

    // The server's own escaping for a text between quotes (connection's character set).
    QString escapeString(const QString& text) const;
    int serverMajorVersion() const; // 0 while not connected
    unsigned long long lastInsertId() const;

private:
    [[noreturn]] void fail();
    bool sendStatement(const QByteArray& bytes);
    void notify(bool connected, const QString& line) const;

    st_mysql* m_mysql = nullptr;
    QString m_host;
    int m_port = 3306;
    QString m_user;
    QString m_password;
    QString m_database;
    bool m_traced = true;
    bool m_inTransaction = false;
    bool m_lost = false; // found lost and not yet opened again
    StateObserver m_observer;
};

} // namespace workstation
