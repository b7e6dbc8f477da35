#include "workstation/core/db/dbconnection.h"

#include "mysqlaccess/guard/connectionguard.h"
#include "platform/codepage.h"
#include "workstation/core/db/clientwaitevents.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/statementmonitor.h"
#include "workstation/core/db/statementwait.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <mysql.h>

#include <poll.h>
#include <sys/socket.h>

#include <memory>

namespace workstation {

namespace {

constexpr platform::CodePage kWireCodePage = platform::CodePage::Cp1251;
// No STRICT_* and no ONLY_FULL_GROUP_BY: the statements rely on the old server's
// lenient conversions of empty texts and out-of-range values.
constexpr char kSessionSetup[] = "SET SESSION sql_mode=''";

struct ResultCloser {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using ResultHandle = std::unique_ptr<MYSQL_RES, ResultCloser>;

struct HandleCloser {
    void operator()(MYSQL* handle) const { mysql_close(handle); }
};
using ConnectionHandle = std::unique_ptr<MYSQL, HandleCloser>;

QByteArray wire(const QString& text)
{
    return platform::fromUnicode(text, kWireCodePage);
}

QString fromWire(const char* bytes, unsigned long length)
{
    return platform::toUnicode(QByteArrayView(bytes, qsizetype(length)), kWireCodePage);
}

// The client's codes for a connection the server no longer holds.
constexpr unsigned kServerGone = 2006; // found before the statement was taken
constexpr unsigned kServerLost = 2013; // lost while the statement ran

bool startsWithWord(const QString& sql, const char* word)
{
    return sql.trimmed().startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

bool isReadOnly(const QString& sql)
{
    return startsWithWord(sql, "select") || startsWithWord(sql, "show") || startsWithWord(sql, "describe");
}

constexpr int kWaitSliceMs = 100;
constexpr int kWaitTextLength = 60;

// What the wait window names: the statement's start, on one line.
QString waitText(const QByteArray& bytes)
{
    QString text = platform::toUnicode(bytes.left(kWaitTextLength * 2), kWireCodePage).simplified();
    if (text.size() > kWaitTextLength)
        text = text.left(kWaitTextLength) + QStringLiteral("…");
    return QStringLiteral("ответа сервера MySQL на запрос «%1»").arg(text);
}

} // namespace

DbConnection::DbConnection() = default;

DbConnection::~DbConnection()
{
    disconnect();
}

void DbConnection::fail()
{
    const QString message = platform::toUnicode(QByteArrayView(mysql_error(m_mysql)), kWireCodePage);
    throw DbError(message, int(mysql_errno(m_mysql)));
}

void DbConnection::connect()
{
    if (m_mysql)
        return;
    ConnectionHandle owned(mysql_init(nullptr)); // closed unless the connection is made
    MYSQL* handle = owned.get();
    if (!handle)
        throw DbError(QStringLiteral("Out of memory"), 0);
    // The workstation loads no file from its side: a server that asks gets none.
    mysqlguard::guardConnection(handle, nullptr);
    mysql_options(handle, MYSQL_SET_CHARSET_NAME, "cp1251");
    mysql_options(handle, MYSQL_INIT_COMMAND, kSessionSetup);
    const unsigned connectTimeout = kConnectTimeoutSeconds;
    mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    // Statements can then wait for their answer without holding the window.
    mysql_options(handle, MYSQL_OPT_NONBLOCK, nullptr);
    const QByteArray host = wire(m_host), user = wire(m_user), password = wire(m_password), db = wire(m_database);
    const char* hostArgument = host.isEmpty() ? nullptr : host.constData();
    const char* dbArgument = db.isEmpty() ? nullptr : db.constData();
    const unsigned port = unsigned(m_port > 0 ? m_port : 0);
    MYSQL* connected = nullptr;
    if (!m_wait) {
        connected
            = mysql_real_connect(handle, hostArgument, user.constData(), password.constData(), dbArgument, port, nullptr, 0);
    } else {
        // A server that takes the connection but does not greet (stopped) keeps
        // the window waiting up to the connect time-out: it says what for.
        const int status = mysql_real_connect_start(&connected, handle, hostArgument, user.constData(), password.constData(),
                                                    dbArgument, port, nullptr, 0);
        const QString what = QStringLiteral("соединения с сервером MySQL %1:%2")
                                 .arg(m_host.isEmpty() ? QStringLiteral("localhost") : m_host)
                                 .arg(m_port);
        const Wait wait = awaitServer(handle, status, what, false,
                                      [&](int event) { return mysql_real_connect_cont(&connected, handle, event); });
        if (wait.givenUp)
            throw DbError(QStringLiteral("Соединение с сервером MySQL прервано через %1 с").arg(wait.seconds), kStatementGivenUp);
    }
    if (!connected)
        throw DbError(platform::toUnicode(QByteArrayView(mysql_error(handle)), kWireCodePage), int(mysql_errno(handle)));
    m_mysql = owned.release();
    setUpSession();
}

void DbConnection::setUpSession()
{
    const QByteArray seconds = QByteArray::number(qMax(1, m_lockWaitSeconds));
    // The session keeps the server's own zone: every stored time is the server's
    // NOW(), as an installation's older rows are, and the windows show it the
    // office's hours later (officetime.h).
    // Both in one statement; when that fails, each on its own and its failure
    // ignored: a server without the variable (an old one, or without InnoDB) keeps
    // its own waits.
    if (setSession("SET SESSION lock_wait_timeout=" + seconds + ", innodb_lock_wait_timeout=" + seconds))
        return;
    for (const char* variable : {"lock_wait_timeout", "innodb_lock_wait_timeout"})
        setSession(QByteArray("SET SESSION ") + variable + '=' + seconds);
}

bool DbConnection::setSession(const QByteArray& sql)
{
    const bool done = sendStatement(sql);
    if (done)
        ResultHandle unused(mysql_store_result(m_mysql));
    return done;
}

void DbConnection::disconnect()
{
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
}

int DbConnection::addStateObserver(StateObserver observer)
{
    const int id = m_nextObserverId++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

void DbConnection::removeStateObserver(int id)
{
    std::erase_if(m_observers, [id](const auto& entry) { return entry.first == id; });
}

void DbConnection::notify(bool connected, const QString& line) const
{
    // An observer may take itself off while it is told.
    const auto observers = m_observers;
    for (const auto& [id, observer] : observers) {
        if (observer)
            observer(connected, line);
    }
}

bool DbConnection::sendStatement(const QByteArray& bytes)
{
    if (!m_wait)
        return mysql_real_query(m_mysql, bytes.constData(), (unsigned long)bytes.size()) == 0;
    int result = 0;
    const int status = mysql_real_query_start(&result, m_mysql, bytes.constData(), (unsigned long)bytes.size());
    const Wait wait = awaitServer(m_mysql, status, waitText(bytes), true,
                                  [&](int event) { return mysql_real_query_cont(&result, m_mysql, event); });
    if (wait.givenUp)
        giveUp(wait.seconds);
    return result == 0;
}

DbConnection::Wait DbConnection::awaitServer(st_mysql* handle, int status, const QString& what, bool mayGiveUp,
                                             const std::function<int(int)>& proceed)
{
    if (status == 0)
        return {};
    if (m_waiting) {
        // Asked from inside the wait (a timer of the window): the connection is in
        // the middle of another statement.
        throw DbError(QStringLiteral("Соединение с сервером MySQL ждет ответа на другой запрос"), 0);
    }
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    qint64 libraryDeadline = -1;
    m_waiting = true;
    const auto waited = qScopeGuard([&] {
        m_waiting = false;
        if (shown)
            m_wait->Done();
    });
    while (status != 0) {
        if ((status & MYSQL_WAIT_TIMEOUT) && libraryDeadline < 0)
            libraryDeadline = clock.elapsed() + qint64(mysql_get_timeout_value_ms(handle));
        pollfd watched{int(mysql_get_socket(handle)), pollEventsFor(status), 0};
        int event = 0;
        if (::poll(&watched, 1, kWaitSliceMs) > 0) {
            event = waitEventsFrom(watched.revents);
        } else if (libraryDeadline >= 0 && clock.elapsed() >= libraryDeadline) {
            event |= MYSQL_WAIT_TIMEOUT;
        }
        if (event) {
            status = proceed(event);
            libraryDeadline = -1;
            continue;
        }
        if (m_wait->GiveUpAtOnce()) {
            const int fd = int(mysql_get_socket(handle));
            if (fd >= 0)
                ::shutdown(fd, SHUT_RDWR);
            return {true, int(clock.elapsed() / 1000)};
        }
        if (clock.elapsed() < kQuietWaitMs)
            continue;
        shown = true;
        const int seconds = int(clock.elapsed() / 1000);
        if (m_wait->Waiting(what, seconds, mayGiveUp && m_patienceSeconds > 0 && seconds >= m_patienceSeconds)) {
            // The library's step is left unfinished: the connection goes with it.
            const int fd = int(mysql_get_socket(handle));
            if (fd >= 0)
                ::shutdown(fd, SHUT_RDWR);
            return {true, seconds};
        }
    }
    return {};
}

void DbConnection::giveUp(int seconds)
{
    m_killers.start({wire(m_host), wire(m_user), wire(m_password), unsigned(m_port > 0 ? m_port : 0), mysql_thread_id(m_mysql)});
    // The statement may still run when the server comes back; without its
    // connection a transaction it was part of is rolled back there.
    disconnect();
    m_inTransaction = false;
    m_lost = true;
    const QString text = QStringLiteral("Запрос прерван: сервер MySQL не ответил за %1 с").arg(seconds);
    notify(false, text);
    throw DbError(text, kStatementGivenUp);
}

bool DbConnection::closedByServer() const
{
    // Between statements the server sends nothing: anything to read (its goodbye,
    // or the end of the stream after a restart or a kill) means it has let go.
    const int fd = int(mysql_get_socket(m_mysql));
    if (fd < 0)
        return false;
    pollfd watched{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void DbConnection::reconnectAfterLoss(const QString& reason)
{
    m_inTransaction = false;
    disconnect();
    notify(false, QStringLiteral("Соединение с сервером MySQL потеряно: ") + reason);
    try {
        connect();
    } catch (const DbError& e) {
        m_lost = true; // the next statement tries again
        notify(false, QStringLiteral("Соединение с сервером MySQL не восстановлено: ") + e.message());
        throw;
    }
    m_lost = false;
    notify(true, QStringLiteral("Соединение с сервером MySQL восстановлено"));
}

void DbConnection::connectForStatement()
{
    if (m_mysql && closedByServer()) {
        if (m_inTransaction) {
            // What the transaction did is gone with the connection: it is the
            // caller's to start again, not ours to go on with half of it.
            m_inTransaction = false;
            disconnect();
            notify(false, QStringLiteral("Соединение с сервером MySQL потеряно во время транзакции"));
            throw DbError(QStringLiteral("Lost connection to server during transaction"), int(kServerGone));
        }
        reconnectAfterLoss(QStringLiteral("сервер закрыл соединение"));
        return;
    }
    const bool wasOpen = m_mysql != nullptr;
    try {
        connect();
    } catch (const DbError& e) {
        if (!m_lost) {
            m_lost = true;
            notify(false, QStringLiteral("Соединение с сервером MySQL не установлено: ") + e.message());
        }
        throw;
    }
    if (m_lost && !wasOpen) {
        m_lost = false;
        notify(true, QStringLiteral("Соединение с сервером MySQL восстановлено"));
    }
}

void DbConnection::sendWithBusyRetry(const QString& sql, const QByteArray& bytes)
{
    bool reconnected = false;
    for (;;) {
        if (sendStatement(bytes))
            return;
        const unsigned code = mysql_errno(m_mysql);
        if ((code == kServerGone || code == kServerLost) && !reconnected) {
            reconnected = true;
            const QString reason = platform::toUnicode(QByteArrayView(mysql_error(m_mysql)), kWireCodePage);
            const bool repeatable = !m_inTransaction && (code == kServerGone || isReadOnly(sql));
            reconnectAfterLoss(reason);
            if (!repeatable)
                throw DbError(reason, int(code));
            continue;
        }
        if (code == unsigned(kLockWaitTimeout) && !m_inTransaction && m_busyHandler && m_busyHandler())
            continue;
        fail();
    }
}

DbResult DbConnection::execute(const QString& sql)
{
    connectForStatement();
    if (m_monitor && m_traced)
        m_monitor->trace(sql);
    const QByteArray bytes = wire(sql);
    sendWithBusyRetry(sql, bytes);
    if (startsWithWord(sql, "start transaction") || startsWithWord(sql, "begin"))
        m_inTransaction = true;
    else if (startsWithWord(sql, "commit") || startsWithWord(sql, "rollback"))
        m_inTransaction = false;

    DbResult result;
    bool first = true;
    for (;;) {
        ResultHandle set(mysql_store_result(m_mysql));
        if (!set && mysql_field_count(m_mysql) != 0)
            fail();
        if (first) {
            first = false;
            result.affectedRows = set ? 0 : mysql_affected_rows(m_mysql);
            if (set) {
                result.hasResultSet = true;
                const unsigned fields = mysql_num_fields(set.get());
                MYSQL_FIELD* defs = mysql_fetch_fields(set.get());
                for (unsigned i = 0; i < fields; ++i)
                    result.fieldNames.push_back(fromWire(defs[i].name, defs[i].name_length));
                result.rows.reserve(size_t(mysql_num_rows(set.get())));
                while (MYSQL_ROW row = mysql_fetch_row(set.get())) {
                    const unsigned long* lengths = mysql_fetch_lengths(set.get());
                    std::vector<std::optional<QString>> values(fields);
                    for (unsigned i = 0; i < fields; ++i) {
                        if (row[i])
                            values[i] = fromWire(row[i], lengths[i]);
                    }
                    result.rows.push_back(std::move(values));
                }
            }
        }
        const int next = mysql_next_result(m_mysql);
        if (next > 0)
            fail();
        if (next < 0)
            break;
    }
    return result;
}

QString DbConnection::escapeString(const QString& text) const
{
    const QByteArray bytes = wire(text);
    QByteArray escaped(bytes.size() * 2 + 1, '\0');
    unsigned long length = 0;
    if (m_mysql)
        length = mysql_real_escape_string(m_mysql, escaped.data(), bytes.constData(), (unsigned long)bytes.size());
    else
        length = mysql_escape_string(escaped.data(), bytes.constData(), (unsigned long)bytes.size());
    escaped.truncate(qsizetype(length));
    return platform::toUnicode(escaped, kWireCodePage);
}

int DbConnection::serverMajorVersion() const
{
    return m_mysql ? int(mysql_get_server_version(m_mysql) / 10000) : 0;
}

unsigned long long DbConnection::lastInsertId() const
{
    return m_mysql ? mysql_insert_id(m_mysql) : 0;
}

} // namespace workstation
