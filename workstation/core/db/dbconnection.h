#pragma once

#include "workstation/core/db/statementkillers.h"

#include <QString>

#include <functional>
#include <memory>

#include <optional>
#include <utility>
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
class StatementWait;
class DbStatementMonitor;
class SqlWaitCursor;

class DbConnection {
public:
    // A few seconds: long enough for another workplace's short writes, short
    // enough that the operator is asked instead of facing a frozen window.
    static constexpr int kDefaultLockWaitSeconds = 5;
    // A server that takes the connection but never greets (stopped, not dead).
    static constexpr int kConnectTimeoutSeconds = 10;
    // A statement unanswered this long shows the wait window.
    static constexpr int kQuietWaitMs = 700;
    // Then this long, and the window offers to give it up.
    static constexpr int kDefaultPatienceSeconds = 20;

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

    // How long a statement waits for a lock another client holds (the session's
    // lock_wait_timeout and innodb_lock_wait_timeout) before it fails with
    // kLockWaitTimeout; taken at the next connect.
    void setLockWaitSeconds(int seconds) { m_lockWaitSeconds = seconds; }
    int lockWaitSeconds() const { return m_lockWaitSeconds; }

    // Throws DbError; does nothing when already connected.
    void connect();
    // As a statement would: opened again when the server has let go of it, and the
    // observers told of a loss or a return. Throws DbError.
    void ensureOpen() { connectForStatement(); }
    void disconnect();
    bool connected() const { return m_mysql != nullptr; }

    // The monitor that sees this connection's statements (none by default); not owned.
    void setStatementMonitor(DbStatementMonitor* monitor) { m_monitor = monitor; }
    DbStatementMonitor* statementMonitor() const { return m_monitor; }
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
    // line for the work journal; the number returned takes the observer off again.
    using StateObserver = std::function<void(bool connected, const QString& line)>;
    int addStateObserver(StateObserver observer);
    void removeStateObserver(int id);
    // Whether the last statement found the server unreachable (until one gets through).
    bool lost() const { return m_lost; }

    // Asked when a statement outside a transaction gave up waiting for a lock:
    // true runs it again (it changed nothing). Inside a transaction the error goes
    // to the caller, which owns the whole transaction.
    using BusyHandler = std::function<bool()>;
    void setBusyHandler(BusyHandler handler) { m_busyHandler = std::move(handler); }

    // The window a statement the server keeps waiting shows; none: it waits on
    // without a word, as long as the server takes.
    void setStatementWait(std::shared_ptr<StatementWait> wait) { m_wait = std::move(wait); }
    const std::shared_ptr<StatementWait>& statementWait() const { return m_wait; }
    // The cursor DbExecSQL shows while it runs a query on this connection; none: none shown.
    void setWaitCursor(std::shared_ptr<SqlWaitCursor> cursor) { m_waitCursor = std::move(cursor); }
    SqlWaitCursor* waitCursor() const { return m_waitCursor.get(); }
    // The threads still asking the server to kill statements given up (each from a
    // connection of its own); each is joined from the event loop once it is done.
    std::size_t statementKillsUnderWay() const { return m_killers.running(); }
    // Seconds before giving up is offered; 0: never (the wait is still shown).
    void setPatienceSeconds(int seconds) { m_patienceSeconds = seconds; }
    int patienceSeconds() const { return m_patienceSeconds; }
    // Long work (a table's repair, an update file) keeps its own patience while it runs.
    class LongWork {
    public:
        explicit LongWork(DbConnection& connection)
            : m_connection(connection)
            , m_patience(connection.patienceSeconds())
        {
            connection.setPatienceSeconds(0);
        }
        ~LongWork() { m_connection.setPatienceSeconds(m_patience); }
        LongWork(const LongWork&) = delete;
        LongWork& operator=(const LongWork&) = delete;

    private:
        DbConnection& m_connection;
        int m_patience;
    };

    // The server's own escaping for a text between quotes (connection's character set).
    QString escapeString(const QString& text) const;
    int serverMajorVersion() const; // 0 while not connected
    unsigned long long lastInsertId() const;

private:
    [[noreturn]] void fail();
    [[nodiscard]] bool sendStatement(const QByteArray& bytes);
    // Waits for a step of the client library begun without blocking (`status`),
    // showing what it waits for; `proceed` takes it on at each event.
    struct Wait {
        bool givenUp = false;
        int seconds = 0;
    };
    Wait awaitServer(st_mysql* handle, int status, const QString& what, bool mayGiveUp, const std::function<int(int)>& proceed);
    // Drops the connection of a statement the operator gave up and asks the server,
    // from a connection of its own, to kill it.
    [[noreturn]] void giveUp(int seconds);
    void notify(bool connected, const QString& line) const;
    void setUpSession();
    // A SET of the session; its failure is the caller's to weigh.
    bool setSession(const QByteArray& sql);
    // Opens the connection for a statement: again when the server has closed it
    // since the last one, so the statement is never sent into a dead connection.
    void connectForStatement();
    bool closedByServer() const;
    void reconnectAfterLoss(const QString& reason);
    void sendWithBusyRetry(const QString& sql, const QByteArray& bytes);

    st_mysql* m_mysql = nullptr;
    QString m_host;
    int m_port = 3306;
    QString m_user;
    QString m_password;
    QString m_database;
    DbStatementMonitor* m_monitor = nullptr;
    bool m_traced = true;
    bool m_inTransaction = false;
    bool m_lost = false; // found lost and not yet opened again
    int m_lockWaitSeconds = kDefaultLockWaitSeconds;
    std::vector<std::pair<int, StateObserver>> m_observers;
    int m_nextObserverId = 1;
    BusyHandler m_busyHandler;
    std::shared_ptr<StatementWait> m_wait;
    std::shared_ptr<SqlWaitCursor> m_waitCursor;
    int m_patienceSeconds = kDefaultPatienceSeconds;
    StatementKillers m_killers;
    bool m_waiting = false;
};

} // namespace workstation
