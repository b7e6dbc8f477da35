#include "mysqlaccess/client/mysqlclient.h"

#include "mysqlaccess/accessservices.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <mysql.h>
#include <sys/socket.h>

namespace mysqlaccess {
namespace {

// How long a stop waits for the server's own KILL QUERY before it cuts the connection.
constexpr int kKillWaitMs = 3000;
constexpr unsigned kKillConnectTimeoutSeconds = 3;

// One call of the client library on the worker thread, and its end.
struct Call {
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;

    bool waitFor(int timeoutMs)
    {
        std::unique_lock lock(mutex);
        if (timeoutMs < 0) {
            ended.wait(lock, [this] { return done; });
            return true;
        }
        return ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done; });
    }
};

// The threads that run the window thread's calls while the window thread waits
// with its events going on: an idle one takes the next call, and a call made while
// all are busy (another connection's, under the wait of the first) gets a thread of
// its own, so it never queues behind a server that does not answer. Never joined:
// at the process's end one may still wait on such a server.
class CallWorkers {
public:
    static CallWorkers& instance()
    {
        static CallWorkers* workers = new CallWorkers;
        return *workers;
    }
    void post(std::shared_ptr<Call> call)
    {
        bool spawn = false;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
            spawn = m_idle < m_calls.size();
            if (spawn)
                ++m_idle; // counted as idle until it takes its call
        }
        if (spawn)
            std::thread([this] { run(); }).detach();
        else
            m_posted.notify_one();
    }

private:
    void run()
    {
        mysql_thread_init();
        for (;;) {
            std::shared_ptr<Call> call;
            {
                std::unique_lock lock(m_mutex);
                m_posted.wait(lock, [this] { return !m_calls.empty(); });
                call = std::move(m_calls.front());
                m_calls.pop_front();
                --m_idle;
            }
            call->work();
            {
                std::lock_guard lock(call->mutex);
                call->done = true;
            }
            call->ended.notify_all();
            std::lock_guard lock(m_mutex);
            ++m_idle;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::shared_ptr<Call>> m_calls;
    size_t m_idle = 0;
};

// Ends the statement of the connection `id` from a connection of its own.
void killQuery(ConnectOptions options, unsigned long id)
{
    std::thread([options = std::move(options), id] {
        mysql_thread_init();
        MYSQL* m = mysql_init(nullptr);
        const unsigned timeout = kKillConnectTimeoutSeconds;
        mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &timeout);
        mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
        if (mysql_real_connect(m, options.host.constData(), options.user.constData(), options.password.constData(), nullptr,
                               options.port, nullptr, 0)) {
            const QByteArray statement = "KILL QUERY " + QByteArray::number(quint64(id));
            mysql_real_query(m, statement.constData(), static_cast<unsigned long>(statement.size()));
        }
        mysql_close(m);
        mysql_thread_end();
    }).detach();
}

MYSQL* my(MySqlHandle* handle)
{
    return reinterpret_cast<MYSQL*>(handle);
}
MYSQL_RES* my(MySqlResult* result)
{
    return reinterpret_cast<MYSQL_RES*>(result);
}

class MariaDbClient final : public MySqlClient {
    // What a stop needs to reach the server again, by connection.
    std::mutex m_optionsMutex;
    std::map<MySqlHandle*, ConnectOptions> m_options;
    // The window thread's connection whose call runs on the worker now.
    MySqlHandle* m_busy = nullptr;
    std::shared_ptr<Call> m_busyCall;

    void stop(MySqlHandle* handle, const std::shared_ptr<Call>& call)
    {
        ConnectOptions options;
        {
            std::lock_guard lock(m_optionsMutex);
            options = m_options[handle];
        }
        if (const unsigned long id = mysql_thread_id(my(handle)); id != 0)
            killQuery(options, id);
        if (call->waitFor(kKillWaitMs))
            return;
        // The server does not answer at all: the call ends with a lost connection.
        if (const my_socket socket = mysql_get_socket(my(handle)); socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
    }

    // A call that may wait on the server: from the window's thread it runs on the
    // worker while the window goes on; elsewhere, or without a window, right here.
    template<class Work>
    auto waited(MySqlHandle* handle, Work work) -> decltype(work())
    {
        const std::shared_ptr<StatementWait>& wait = accessServices().statementWait;
        QCoreApplication* application = QCoreApplication::instance();
        if (!wait || !wait->runsOffThread() || !application || QThread::currentThread() != application->thread())
            return work();
        if (m_busy == handle && m_busyCall) {
            // Asked again while its own call still waits (a timer of the window):
            // after that call, never beside it.
            m_busyCall->waitFor(-1);
            return work();
        }
        decltype(work()) result{};
        auto call = std::make_shared<Call>();
        call->work = [&result, &work] { result = work(); };
        MySqlHandle* const outerBusy = m_busy;
        std::shared_ptr<Call> outerCall = m_busyCall;
        m_busy = handle;
        m_busyCall = call;
        CallWorkers::instance().post(call);
        wait->wait([call](int timeoutMs) { return call->waitFor(timeoutMs); }, [this, handle, call] { stop(handle, call); });
        call->waitFor(-1);
        m_busy = outerBusy;
        m_busyCall = std::move(outerCall);
        return result;
    }

public:
    MySqlHandle* init() override { return reinterpret_cast<MySqlHandle*>(mysql_init(nullptr)); }

    bool realConnect(MySqlHandle* handle, const ConnectOptions& o) override
    {
        MYSQL* m = my(handle);
        if (!o.characterSet.isEmpty())
            mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, o.characterSet.constData());
        if (o.requireTls) {
            const my_bool on = 1;
            mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
        }
        // A silent reconnect would not be checked for TLS again.
        const my_bool reconnect = o.requireTls ? 0 : 1;
        mysql_optionsv(m, MYSQL_OPT_RECONNECT, &reconnect);
        if (!waited(handle, [&] {
                return mysql_real_connect(m, o.host.constData(), o.user.constData(), o.password.constData(), nullptr, o.port,
                                          nullptr, o.clientFlags)
                    != nullptr;
            }))
            return false;
        {
            std::lock_guard lock(m_optionsMutex);
            m_options[handle] = o;
        }
        // The library quietly stays in plain text with a server that offers no TLS
        // unless certificates are verified too; a connection asked for TLS must have it.
        return !o.requireTls || mysql_get_ssl_cipher(m) != nullptr;
    }

    void close(MySqlHandle* handle) override
    {
        {
            std::lock_guard lock(m_optionsMutex);
            m_options.erase(handle);
        }
        mysql_close(my(handle));
    }
    int selectDb(MySqlHandle* handle, const QByteArray& database) override
    {
        return waited(handle, [&] { return mysql_select_db(my(handle), database.constData()); });
    }
    int realQuery(MySqlHandle* handle, QByteArrayView statement) override
    {
        return waited(
            handle, [&] { return mysql_real_query(my(handle), statement.data(), static_cast<unsigned long>(statement.size())); });
    }
    MySqlResult* useResult(MySqlHandle* handle) override { return reinterpret_cast<MySqlResult*>(mysql_use_result(my(handle))); }
    std::vector<ColumnInfo> fetchFields(MySqlResult* result) override
    {
        std::vector<ColumnInfo> columns;
        while (MYSQL_FIELD* f = mysql_fetch_field(my(result))) {
            ColumnInfo c;
            c.name = QByteArray(f->name, f->name_length);
            c.table = QByteArray(f->table, f->table_length);
            if (f->def)
                c.defaultValue = QByteArray(f->def, f->def_length);
            c.type = f->type;
            c.length = f->length;
            c.maxLength = f->max_length;
            c.flags = f->flags;
            c.decimals = f->decimals;
            c.charsetNr = f->charsetnr;
            columns.push_back(std::move(c));
        }
        return columns;
    }
    bool fetchRow(MySqlResult* result, const char* const** values, const unsigned long** lengths) override
    {
        MYSQL_ROW row = mysql_fetch_row(my(result));
        if (!row)
            return false;
        *values = row;
        *lengths = mysql_fetch_lengths(my(result));
        return true;
    }
    unsigned numFields(MySqlResult* result) override { return mysql_num_fields(my(result)); }
    void freeResult(MySqlResult* result) override { mysql_free_result(my(result)); }
    quint64 affectedRows(MySqlHandle* handle) override { return mysql_affected_rows(my(handle)); }
    quint64 insertId(MySqlHandle* handle) override { return mysql_insert_id(my(handle)); }
    QByteArray info(MySqlHandle* handle) override
    {
        const char* text = mysql_info(my(handle));
        return text ? QByteArray(text) : QByteArray();
    }
    unsigned errNo(MySqlHandle* handle) override { return mysql_errno(my(handle)); }
    QByteArray error(MySqlHandle* handle) override { return QByteArray(mysql_error(my(handle))); }
    QByteArray escape(MySqlHandle* handle, QByteArrayView text) override
    {
        // Escaping without a connection reads the library's default character set,
        // which exists only once the library is initialised.
        static const bool initialised = mysql_library_init(0, nullptr, nullptr) == 0;
        (void)initialised;
        QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
        const auto length = static_cast<unsigned long>(text.size());
        const unsigned long written = handle ? mysql_real_escape_string(my(handle), out.data(), text.data(), length)
                                             : mysql_escape_string(out.data(), text.data(), length);
        out.truncate(static_cast<qsizetype>(written));
        return out;
    }
    int refresh(MySqlHandle* handle, unsigned options) override
    {
        return waited(handle, [&] { return mysql_refresh(my(handle), options); });
    }
    QByteArray serverInfo(MySqlHandle* handle) override { return QByteArray(mysql_get_server_info(my(handle))); }
    QByteArray clientInfo() override { return QByteArray(mysql_get_client_info()); }
    QByteArray hostInfo(MySqlHandle* handle) override { return QByteArray(mysql_get_host_info(my(handle))); }
    unsigned protoInfo(MySqlHandle* handle) override { return mysql_get_proto_info(my(handle)); }
    unsigned long threadId(MySqlHandle* handle) override { return mysql_thread_id(my(handle)); }
};

} // namespace

MySqlClient& mariadbClient()
{
    static MariaDbClient client;
    return client;
}

} // namespace mysqlaccess
