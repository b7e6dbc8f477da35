#include "testsupport/scriptedmysqlclient.h"

#include <algorithm>

namespace testsupport {

using namespace mysqlaccess;

struct FakeHandle {
    unsigned errNo = 0;
    QByteArray error;
    const ScriptedMySqlClient::Reply* pending = nullptr;
};

struct FakeResult {
    const ScriptedMySqlClient::Reply* reply = nullptr;
    size_t next = 0;
    std::vector<const char*> values;
    std::vector<unsigned long> lengths;
};

namespace {

FakeHandle* fake(MySqlHandle* handle)
{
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
    std::erase_if(owned, [item](const std::unique_ptr<T>& p) { return p.get() == item; });
}

ScriptedMySqlClient::ScriptedMySqlClient() = default;
ScriptedMySqlClient::~ScriptedMySqlClient() = default;

MySqlHandle* ScriptedMySqlClient::init()
{
    ++openHandles;
    m_handles.push_back(std::make_unique<FakeHandle>());
    return reinterpret_cast<MySqlHandle*>(m_handles.back().get());
}

bool ScriptedMySqlClient::realConnect(MySqlHandle* handle, const ConnectOptions& options)
{
    lastConnect = options;
    if (refuseConnect) {
        fake(handle)->errNo = 1045;
        fake(handle)->error = "Access denied";
    }
    return !refuseConnect;
}

void ScriptedMySqlClient::close(MySqlHandle* handle)
{
    --openHandles;
    release(m_handles, fake(handle));
}

int ScriptedMySqlClient::selectDb(MySqlHandle* handle, const QByteArray& database)
{
    selectedDatabases.append(database);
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
    const QByteArray text = statement.toByteArray();
    sent.append(text);
    FakeHandle* h = fake(handle);
    h->errNo = 0;
    h->error.clear();
    h->pending = nullptr;
    const auto it = replies.constFind(text);
    if (it == replies.constEnd())
        return 0;
    if (it->errNo) {
        h->errNo = it->errNo;
        h->error = it->error;
        return 1;
    }
    if (!it->columns.empty())
        h->pending = &*it;
    return 0;
}

MySqlResult* ScriptedMySqlClient::useResult(MySqlHandle* handle)
{
    FakeHandle* h = fake(handle);
    if (!h->pending)
        return nullptr;
    m_results.push_back(std::make_unique<FakeResult>());
    m_results.back()->reply = h->pending;
    h->pending = nullptr;
    return reinterpret_cast<MySqlResult*>(m_results.back().get());
}

std::vector<ColumnInfo> ScriptedMySqlClient::fetchFields(MySqlResult* result)
{
    return fake(result)->reply->columns;
}

bool ScriptedMySqlClient::fetchRow(MySqlResult* result, const char* const** values, const unsigned long** lengths)
{
    FakeResult* r = fake(result);
    if (r->next >= r->reply->rows.size())
        return false;
    const auto& row = r->reply->rows[r->next++];
    r->values.clear();
    r->lengths.clear();
    for (const auto& value : row) {
        r->values.push_back(value ? value->constData() : nullptr);
        r->lengths.push_back(value ? static_cast<unsigned long>(value->size()) : 0);
    }
    *values = r->values.data();
    *lengths = r->lengths.data();
    return true;
}

unsigned ScriptedMySqlClient::numFields(MySqlResult* result)
{
    return static_cast<unsigned>(fake(result)->reply->columns.size());
}

void ScriptedMySqlClient::freeResult(MySqlResult* result)
{
    release(m_results, fake(result));
}

unsigned ScriptedMySqlClient::errNo(MySqlHandle* handle)
{
    return fake(handle)->errNo;
}

QByteArray ScriptedMySqlClient::error(MySqlHandle* handle)
{
    return fake(handle)->error;
}

QByteArray ScriptedMySqlClient::escape(MySqlHandle*, QByteArrayView text)
{
    QByteArray out;
    for (char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace testsupport
