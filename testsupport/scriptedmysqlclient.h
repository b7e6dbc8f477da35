#pragma once

#include "mysqlaccess/client/mysqlclient.h"

#include <QByteArrayList>
#include <QHash>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace testsupport {

struct FakeHandle;
struct FakeResult;

// A stand-in for the client library that plays a server of any version: every
// statement is recorded, and answered from the replies the test sets (no reply:
// success without rows). It may be called from several threads at once, as the
// statement wait calls it.
class ScriptedMySqlClient final : public mysqlaccess::MySqlClient {
public:
    struct Reply {
        unsigned errNo = 0;
        QByteArray error;
        std::vector<mysqlaccess::ColumnInfo> columns; // a result when not empty
        std::vector<std::vector<std::optional<QByteArray>>> rows;
        // After this many rows the server stalls: the next row waits until the
        // statement is killed (1317) or the connection cut (2013).
        std::optional<size_t> stallAfter;
    };
    // A KILL QUERY a stop sent, and what its connection was made with.
    struct Kill {
        mysqlaccess::ConnectOptions options;
        unsigned long threadId = 0;
    };

    QByteArray serverVersion = "10.11.19-MariaDB";
    QByteArray hostInfo_ = "127.0.0.1 via TCP/IP";
    bool refuseConnect = false;
    QHash<QByteArray, Reply> replies;
    QByteArrayList sent;
    QByteArrayList selectedDatabases;
    std::optional<mysqlaccess::ConnectOptions> lastConnect;
    int openHandles = 0;
    // A stalled server takes no connection either: kills reach nothing.
    bool killsUnanswered = false;
    std::vector<Kill> kills;

    ScriptedMySqlClient();
    ~ScriptedMySqlClient() override;

    mysqlaccess::MySqlHandle* init() override;
    bool realConnect(mysqlaccess::MySqlHandle* handle, const mysqlaccess::ConnectOptions& options) override;
    void close(mysqlaccess::MySqlHandle* handle) override;
    int selectDb(mysqlaccess::MySqlHandle* handle, const QByteArray& database) override;
    int realQuery(mysqlaccess::MySqlHandle* handle, QByteArrayView statement) override;
    mysqlaccess::MySqlResult* useResult(mysqlaccess::MySqlHandle* handle) override;
    std::vector<mysqlaccess::ColumnInfo> fetchFields(mysqlaccess::MySqlResult* result) override;
    bool fetchRow(mysqlaccess::MySqlResult* result, const char* const** values, const unsigned long** lengths) override;
    unsigned numFields(mysqlaccess::MySqlResult* result) override;
    void freeResult(mysqlaccess::MySqlResult* result) override;
    quint64 affectedRows(mysqlaccess::MySqlHandle*) override { return 0; }
    quint64 insertId(mysqlaccess::MySqlHandle*) override { return 0; }
    unsigned errNo(mysqlaccess::MySqlHandle* handle) override;
    QByteArray error(mysqlaccess::MySqlHandle* handle) override;
    QByteArray escape(mysqlaccess::MySqlHandle* handle, QByteArrayView text) override;
    int refresh(mysqlaccess::MySqlHandle*, unsigned) override { return 0; }
    QByteArray serverInfo(mysqlaccess::MySqlHandle*) override { return serverVersion; }
    QByteArray clientInfo() override { return "scripted"; }
    QByteArray hostInfo(mysqlaccess::MySqlHandle*) override { return hostInfo_; }
    unsigned protoInfo(mysqlaccess::MySqlHandle*) override { return 10; }
    unsigned long threadId(mysqlaccess::MySqlHandle* handle) override;
    std::function<void()> queryKiller(const mysqlaccess::ConnectOptions& options, unsigned long threadId) override;
    void cutConnection(mysqlaccess::MySqlHandle* handle) override;

private:
    FakeHandle* handleOf(unsigned long threadId) const;

    std::recursive_mutex m_mutex;
    std::condition_variable_any m_changed;
    unsigned long m_nextThreadId = 100;
    int m_killersRunning = 0;
    std::vector<std::unique_ptr<FakeHandle>> m_handles;
    std::vector<std::unique_ptr<FakeResult>> m_results;
};

} // namespace testsupport
