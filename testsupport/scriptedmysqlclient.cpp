/*
 * Plays a MySQL server in memory for tests behind the client interface of mysqlaccess. Handles and
 * results are FakeHandle and FakeResult objects owned in vectors and passed out as opaque
 * MySqlHandle and MySqlResult pointers, and calls that touch shared state lock m_mutex. realQuery
 * looks up the exact statement text in replies to set an error or a pending reply; useResult turns
 * that reply into a result, and fetchRow walks its rows, optionally blocking until the handle is
 * killed or cut. queryKiller returns a job that marks a handle killed, and the destructor waits
 * until every such job is gone.
 */
#include "testsupport/scriptedmysqlclient.h"

#include <algorithm>

namespace testsupport {

using namespace mysqlaccess;

// State of one played connection: errNo and error hold the last failure, pending holds the reply a
// query left for useResult, and killed and cut wake a stalled fetchRow.
struct FakeHandle {
    unsigned long threadId = 0;
    unsigned errNo = 0;
    QByteArray error;
    const ScriptedMySqlClient::Reply* pending = nullptr;
    bool killed = false;
    bool cut = false;
};

// next indexes the row fetchRow gives next. values and lengths hold the current row's pointers and
// are refilled on each fetchRow.
struct FakeResult {
    FakeHandle* handle = nullptr;
    const ScriptedMySqlClient::Reply* reply = nullptr;
    size_t next = 0;
    std::vector<const char*> values;
    std::vector<unsigned long> lengths;
};

namespace {

FakeHandle* fake(MySqlHandle* handle)
{
    // The cast back is only valid for pointers that init() handed out.
    return reinterpret_cast<FakeHandle*>(handle);
}
FakeResult* fake(MySqlResult* result)
{
    return reinterpret_cast<FakeResult*>(result);
}

} // namespace

template<typename T>
void release(std::vector<std::unique_ptr<T>>& owned, T* item)
{
    // Destroys the owned object that matches item; an unknown pointer leaves the vector unchanged.
    std::erase_if(owned, [item](const std::unique_ptr<T>& p) { return p.get() == item; });
}

ScriptedMySqlClient::ScriptedMySqlClient()
{
    // The played server's user may see everything, unless a test says otherwise.
    Reply grants;
    mysqlaccess::ColumnInfo column;
    column.name = "Grants for root@localhost";
    column.type = mysqlaccess::mysqltype::kVarString;
    grants.columns.push_back(column);
    grants.rows = {{QByteArray("GRANT ALL PRIVILEGES ON *.* TO `root`@`localhost` WITH GRANT OPTION")}};
    // Replies are keyed by exact text, so only the statement "show grants" gets this one, and a
    // test may replace it.
    replies.insert("show grants", grants);
}

ScriptedMySqlClient::~ScriptedMySqlClient()
{
    // A kill sent from a thread of its own may still be on its way.
    std::unique_lock lock(m_mutex);
    // Every job from queryKiller refers to this object, so destruction waits until each job and
    // all its copies are destroyed.
    m_changed.wait(lock, [this] { return m_killersRunning == 0; });
}

MySqlHandle* ScriptedMySqlClient::init()
{
    std::lock_guard lock(m_mutex);
    ++openHandles;
    m_handles.push_back(std::make_unique<FakeHandle>());
    // Thread ids come from a counter that only grows, so they do not repeat within one client.
    m_handles.back()->threadId = m_nextThreadId++;
    return reinterpret_cast<MySqlHandle*>(m_handles.back().get());
}

bool ScriptedMySqlClient::realConnect(MySqlHandle* handle, const ConnectOptions& options)
{
    std::lock_guard lock(m_mutex);
    lastConnect = options;
    // A refused connect leaves error 1045 and "Access denied" on the handle.
    if (refuseConnect) {
        fake(handle)->errNo = 1045;
        fake(handle)->error = "Access denied";
    }
    return !refuseConnect;
}

void ScriptedMySqlClient::close(MySqlHandle* handle)
{
    std::lock_guard lock(m_mutex);
    --openHandles;
    // Destroys the FakeHandle, so the handle must not be used after close.
    release(m_handles, fake(handle));
}

int ScriptedMySqlClient::selectDb(MySqlHandle* handle, const QByteArray& database)
{
    std::lock_guard lock(m_mutex);
    selectedDatabases.append(database);
    // Only a reply keyed "use <database>" with a nonzero errNo makes the select fail; anything
    // else succeeds.
    const auto it = replies.constFind("use " + database);
    if (it != replies.constEnd() && it->errNo) {
        fake(handle)->errNo = it->errNo;
        fake(handle)->error = it->error;
        return 1;
    }
    return 0;
}

int ScriptedMySqlClient::realQuery(MySqlHandle* handle, QByteArrayView statement)
{
    std::lock_guard lock(m_mutex);
    const QByteArray text = statement.toByteArray();
    sent.append(text);
    FakeHandle* h = fake(handle);
    // Each query clears the last error, the pending reply and any kill, so a kill aimed at an
    // earlier query does not stop this one; cut is left as it is.
    h->errNo = 0;
    h->error.clear();
    h->pending = nullptr;
    h->killed = false;
    const auto it = replies.constFind(text);
    // A statement with no scripted reply succeeds with no result set.
    if (it == replies.constEnd())
        return 0;
    if (it->errNo) {
        h->errNo = it->errNo;
        h->error = it->error;
        return 1;
    }
    // A reply without columns acts as a statement that returns no rows, and useResult then gives
    // null.
    if (!it->columns.empty())
        h->pending = &*it;
    return 0;
}

MySqlResult* ScriptedMySqlClient::useResult(MySqlHandle* handle)
{
    std::lock_guard lock(m_mutex);
    FakeHandle* h = fake(handle);
    if (!h->pending)
        return nullptr;
    m_results.push_back(std::make_unique<FakeResult>());
    m_results.back()->handle = h;
    m_results.back()->reply = h->pending;
    // The pending reply is handed over once, so a second useResult gives null.
    h->pending = nullptr;
    return reinterpret_cast<MySqlResult*>(m_results.back().get());
}

std::vector<ColumnInfo> ScriptedMySqlClient::fetchFields(MySqlResult* result)
{
    std::lock_guard lock(m_mutex);
    return fake(result)->reply->columns;
}

bool ScriptedMySqlClient::fetchRow(MySqlResult* result, const char* const** values, const unsigned long** lengths)
{
    std::unique_lock lock(m_mutex);
    FakeResult* r = fake(result);
    FakeHandle* h = r->handle;
    // With stallAfter set to n, n rows pass and the next call blocks on m_changed, releasing the
    // mutex, until the handle is killed or cut. A cut gives error 2013 and a kill 1317, with cut
    // winning when both are set; next then moves past the last row.
    if (r->reply->stallAfter && r->next >= *r->reply->stallAfter) {
        m_changed.wait(lock, [h] { return h->killed || h->cut; });
        h->errNo = h->cut ? 2013 : 1317;
        h->error = h->cut ? "Lost connection to server during query" : "Query execution was interrupted";
        r->next = r->reply->rows.size();
        return false;
    }
    if (r->next >= r->reply->rows.size())
        return false;
    const auto& row = r->reply->rows[r->next++];
    r->values.clear();
    r->lengths.clear();
    for (const auto& value : row) {
        // A null value becomes a null pointer with length 0, as SQL NULL reaches a client.
        r->values.push_back(value ? value->constData() : nullptr);
        r->lengths.push_back(value ? static_cast<unsigned long>(value->size()) : 0);
    }
    *values = r->values.data();
    *lengths = r->lengths.data();
    return true;
}

unsigned ScriptedMySqlClient::numFields(MySqlResult* result)
{
    std::lock_guard lock(m_mutex);
    return static_cast<unsigned>(fake(result)->reply->columns.size());
}

void ScriptedMySqlClient::freeResult(MySqlResult* result)
{
    std::lock_guard lock(m_mutex);
    release(m_results, fake(result));
}

unsigned ScriptedMySqlClient::errNo(MySqlHandle* handle)
{
    std::lock_guard lock(m_mutex);
    return fake(handle)->errNo;
}

QByteArray ScriptedMySqlClient::error(MySqlHandle* handle)
{
    std::lock_guard lock(m_mutex);
    return fake(handle)->error;
}

unsigned long ScriptedMySqlClient::threadId(MySqlHandle* handle)
{
    std::lock_guard lock(m_mutex);
    return fake(handle)->threadId;
}

FakeHandle* ScriptedMySqlClient::handleOf(unsigned long threadId) const
{
    for (const auto& handle : m_handles)
        if (handle->threadId == threadId)
            return handle.get();
    return nullptr;
}

std::function<void()> ScriptedMySqlClient::queryKiller(const ConnectOptions& options, unsigned long threadId)
{
    std::lock_guard lock(m_mutex);
    // The kill request is recorded whether or not the job ever runs.
    kills.push_back({options, threadId});
    // Counted until the job and every copy of it are gone, run or not.
    ++m_killersRunning;
    // A shared_ptr with no object but a deleter runs the deleter when the last copy of the job
    // goes, run or not. That deleter locks m_mutex, so a job must not be destroyed while m_mutex
    // is held.
    std::shared_ptr<void> running(nullptr, [this](void*) {
        std::lock_guard counted(m_mutex);
        --m_killersRunning;
        m_changed.notify_all();
    });
    return [this, threadId, running] {
        std::lock_guard killing(m_mutex);
        FakeHandle* handle = handleOf(threadId);
        // killsUnanswered leaves the handle running, like a kill the server never acts on. A
        // closed handle matches no thread id and is skipped.
        if (handle && !killsUnanswered)
            handle->killed = true;
        m_changed.notify_all();
    };
}

void ScriptedMySqlClient::cutConnection(MySqlHandle* handle)
{
    std::lock_guard lock(m_mutex);
    // Wakes a fetchRow stalled on this handle with a lost-connection error; unlike killed,
    // realQuery never clears cut.
    fake(handle)->cut = true;
    m_changed.notify_all();
}

QByteArray ScriptedMySqlClient::escape(MySqlHandle*, QByteArrayView text)
{
    QByteArray out;
    // Puts a backslash before single quotes and backslashes only, so it's becomes it\'s; every
    // other byte passes unchanged.
    for (char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace testsupport
