#include "mysqlaccess/client/waitingclient.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace mysqlaccess {
namespace {

// One call of the client on the worker thread, and its end.
struct Call {
    std::function<void()> work;
    std::exception_ptr failure;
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
// at the process's end one may still wait on such a server, so each thread shares
// the workers with the client that made them and they outlive it.
class CallWorkers : public std::enable_shared_from_this<CallWorkers> {
public:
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
            std::thread([self = shared_from_this()] { self->run(); }).detach();
        else
            m_posted.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::shared_ptr<Call> call;
            {
                std::unique_lock lock(m_mutex);
                m_posted.wait(lock, [this] { return !m_calls.empty(); });
                call = std::move(m_calls.front());
                m_calls.pop_front();
                --m_idle;
            }
            try {
                call->work();
            } catch (...) {
                call->failure = std::current_exception();
            }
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

class WaitingClient final : public MySqlClient {
public:
    WaitingClient(std::unique_ptr<MySqlClient> owned, MySqlClient& inner, std::shared_ptr<StatementWait> wait)
        : m_owned(std::move(owned))
        , m_inner(inner)
        , m_wait(std::move(wait))
    {
    }

    MySqlHandle* init() override { return m_inner.init(); }
    bool realConnect(MySqlHandle* handle, const ConnectOptions& options) override
    {
        {
            std::lock_guard lock(m_optionsMutex);
            m_options[handle] = options;
        }
        return waited(handle, [&] { return m_inner.realConnect(handle, options); });
    }
    void close(MySqlHandle* handle) override
    {
        {
            std::lock_guard lock(m_optionsMutex);
            m_options.erase(handle);
        }
        m_inner.close(handle);
    }
    int selectDb(MySqlHandle* handle, const QByteArray& database) override
    {
        return waited(handle, [&] { return m_inner.selectDb(handle, database); });
    }
    int realQuery(MySqlHandle* handle, QByteArrayView statement) override
    {
        return waited(handle, [&] { return m_inner.realQuery(handle, statement); });
    }
    bool nextResult(MySqlHandle* handle) override
    {
        return waited(handle, [&] { return m_inner.nextResult(handle); });
    }
    MySqlResult* useResult(MySqlHandle* handle) override
    {
        MySqlResult* result = m_inner.useResult(handle);
        if (result) {
            std::lock_guard lock(m_optionsMutex);
            m_resultHandles[result] = handle;
        }
        return result;
    }
    bool useBinaryResult(MySqlHandle* handle, QByteArrayView select, MySqlResult** result) override
    {
        const bool sent = waited(handle, [&] { return m_inner.useBinaryResult(handle, select, result); });
        if (sent && *result) {
            std::lock_guard lock(m_optionsMutex);
            m_resultHandles[*result] = handle;
        }
        return sent;
    }
    std::vector<ColumnInfo> fetchFields(MySqlResult* result) override { return m_inner.fetchFields(result); }
    bool fetchRow(MySqlResult* result, const char* const** values, const unsigned long** lengths) override
    {
        return m_inner.fetchRow(result, values, lengths);
    }
    FetchEnd fetchRows(MySqlHandle* handle, MySqlResult* result, RowStore* rows, const FetchLimit& limit,
                       std::atomic<qint64>* rowsRead) override
    {
        WaitActivity activity;
        activity.rowsRead = 0;
        const FetchEnd end = waited(
            handle, [&] { return m_inner.fetchRows(handle, result, rows, limit, &activity.rowsRead); }, activity);
        if (rowsRead)
            rowsRead->fetch_add(activity.rowsRead.load());
        return end;
    }
    unsigned numFields(MySqlResult* result) override { return m_inner.numFields(result); }
    void freeResult(MySqlResult* result) override
    {
        MySqlHandle* handle = nullptr;
        {
            std::lock_guard lock(m_optionsMutex);
            if (const auto it = m_resultHandles.find(result); it != m_resultHandles.end()) {
                handle = it->second;
                m_resultHandles.erase(it);
            }
        }
        // The rows not read yet are read now.
        waited(handle, [&] {
            m_inner.freeResult(result);
            return true;
        });
    }
    quint64 affectedRows(MySqlHandle* handle) override { return m_inner.affectedRows(handle); }
    quint64 insertId(MySqlHandle* handle) override { return m_inner.insertId(handle); }
    QByteArray info(MySqlHandle* handle) override { return m_inner.info(handle); }
    unsigned warningCount(MySqlHandle* handle) override { return m_inner.warningCount(handle); }
    unsigned errNo(MySqlHandle* handle) override { return m_inner.errNo(handle); }
    QByteArray error(MySqlHandle* handle) override { return m_inner.error(handle); }
    QByteArray escape(MySqlHandle* handle, QByteArrayView text) override { return m_inner.escape(handle, text); }
    int refresh(MySqlHandle* handle, unsigned options) override
    {
        return waited(handle, [&] { return m_inner.refresh(handle, options); });
    }
    QByteArray serverInfo(MySqlHandle* handle) override { return m_inner.serverInfo(handle); }
    QByteArray clientInfo() override { return m_inner.clientInfo(); }
    QByteArray hostInfo(MySqlHandle* handle) override { return m_inner.hostInfo(handle); }
    unsigned protoInfo(MySqlHandle* handle) override { return m_inner.protoInfo(handle); }
    unsigned long threadId(MySqlHandle* handle) override { return m_inner.threadId(handle); }
    std::function<void()> queryKiller(const ConnectOptions& options, unsigned long threadId) override
    {
        return m_inner.queryKiller(options, threadId);
    }
    std::function<bool()> serverProbe(const ConnectOptions& options) override { return m_inner.serverProbe(options); }
    void cutConnection(MySqlHandle* handle) override { m_inner.cutConnection(handle); }
    bool stoppedByUser(MySqlHandle* handle) override
    {
        std::lock_guard lock(m_optionsMutex);
        return handle && m_stopped.count(handle) != 0 && m_inner.errNo(handle) != 0;
    }

    MySqlStatement* executeRows(MySqlHandle* handle, QByteArrayView select) override
    {
        return waited(handle, [&] { return m_inner.executeRows(handle, select); });
    }
    bool takesBoundValues() override { return m_inner.takesBoundValues(); }
    BoundOutcome executeBound(MySqlHandle* handle, QByteArrayView statement, const std::vector<QByteArrayView>& values) override
    {
        return waited(handle, [&] { return m_inner.executeBound(handle, statement, values); });
    }
    unsigned statementErrNo(MySqlStatement* statement) override { return m_inner.statementErrNo(statement); }
    QByteArray statementError(MySqlStatement* statement) override { return m_inner.statementError(statement); }
    std::vector<ColumnInfo> statementFields(MySqlStatement* statement) override { return m_inner.statementFields(statement); }
    bool fetchStatementRow(MySqlStatement* statement, const char* const** values, const unsigned long** lengths) override
    {
        return m_inner.fetchStatementRow(statement, values, lengths);
    }
    void closeStatement(MySqlStatement* statement) override { m_inner.closeStatement(statement); }

private:
    // KILL QUERY for the statement of the connection, from a connection of its own
    // made as that one was.
    void stop(MySqlHandle* handle)
    {
        ConnectOptions options;
        {
            std::lock_guard lock(m_optionsMutex);
            m_stopped.insert(handle);
            const auto it = m_options.find(handle);
            if (it == m_options.end())
                return;
            options = it->second;
        }
        options.timeoutSeconds = kKillTimeoutSeconds;
        if (const unsigned long id = m_inner.threadId(handle); id != 0)
            if (std::function<void()> kill = m_inner.queryKiller(options, id))
                std::thread(std::move(kill)).detach();
    }

    // A call that may wait on the server: from the window's thread it runs on the
    // worker while the window goes on; elsewhere, or without a window, right here.
    template<class Work>
    auto waited(MySqlHandle* handle, Work work, const WaitActivity& activity = WaitActivity()) -> decltype(work())
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!m_wait || !m_wait->runsOffThread() || !application || QThread::currentThread() != application->thread())
            return work();
        if (m_busyCall && m_busy == handle) {
            // Asked again while its own call still waits (a timer of the window):
            // after that call, never beside it.
            m_busyCall->waitFor(-1);
            return work();
        }
        {
            // A stop is the user's word on one call, not on the next.
            std::lock_guard lock(m_optionsMutex);
            m_stopped.erase(handle);
        }
        decltype(work()) result{};
        auto call = std::make_shared<Call>();
        call->work = [&result, &work] { result = work(); };
        MySqlHandle* const outerBusy = m_busy;
        std::shared_ptr<Call> outerCall = m_busyCall;
        m_busy = handle;
        m_busyCall = call;
        m_workers->post(call);
        m_wait->wait({[call](int timeoutMs) { return call->waitFor(timeoutMs); }, [this, handle] { stop(handle); },
                      [this, handle] {
                          if (handle)
                              m_inner.cutConnection(handle);
                      },
                      activity});
        call->waitFor(-1);
        m_busy = outerBusy;
        m_busyCall = std::move(outerCall);
        if (call->failure)
            std::rethrow_exception(call->failure);
        return result;
    }

    std::unique_ptr<MySqlClient> m_owned;
    MySqlClient& m_inner;
    const std::shared_ptr<StatementWait> m_wait;
    // What a stop needs to reach the server again, by connection.
    std::mutex m_optionsMutex;
    std::map<MySqlHandle*, ConnectOptions> m_options;
    // The connection of every open result, for the stop of the rows it still holds.
    std::map<MySqlResult*, MySqlHandle*> m_resultHandles;
    // Connections whose call running now (or last) the user stopped.
    std::set<MySqlHandle*> m_stopped;
    // The window thread's connection whose call runs on the worker now.
    MySqlHandle* m_busy = nullptr;
    std::shared_ptr<Call> m_busyCall;
    const std::shared_ptr<CallWorkers> m_workers = std::make_shared<CallWorkers>();
};

} // namespace

std::unique_ptr<MySqlClient> makeWaitingClient(std::unique_ptr<MySqlClient> inner, std::shared_ptr<StatementWait> wait)
{
    MySqlClient& client = *inner;
    return std::make_unique<WaitingClient>(std::move(inner), client, std::move(wait));
}

std::unique_ptr<MySqlClient> makeWaitingClient(MySqlClient& inner, std::shared_ptr<StatementWait> wait)
{
    return std::make_unique<WaitingClient>(nullptr, inner, std::move(wait));
}

} // namespace mysqlaccess
