/*
 * Declares a MySqlClient for tests that answers from public fields a test sets before use and
 * reads afterwards. The fields it answers from are the server and host texts, a flag that refuses
 * connecting, and the replies. The fields sent, selectedDatabases, lastConnect and openHandles are
 * there to be checked. The overrides written inline return constants or those fields, and the rest
 * are defined elsewhere. Handles and results it gives out are held in two vectors of unique_ptr
 * owned by the client.
 */
#pragma once

#include "mysqlaccess/client/mysqlclient.h"

#include <QByteArrayList>
#include <QHash>

#include <memory>
#include <optional>
#include <vector>

namespace mysqlaccess::test {

// These types are only declared here, so the destructor is declared out of line: the unique_ptr
// members below can only be destroyed where these types are complete.
struct FakeHandle;
struct FakeResult;

// A stand-in for the client library that plays a server of any version: every
// statement is recorded, and answered from the replies the test sets (no reply:
// success without rows).
class ScriptedClient final : public MySqlClient {
public:
    struct Reply {
        unsigned errNo = 0;
        QByteArray error;
        std::vector<ColumnInfo> columns; // a result when not empty
        // One inner vector per row, with nullopt standing for a NULL value.
        std::vector<std::vector<std::optional<QByteArray>>> rows;
    };

    QByteArray serverVersion = "10.11.19-MariaDB";
    QByteArray hostInfo_ = "127.0.0.1 via TCP/IP";
    bool refuseConnect = false;
    QHash<QByteArray, Reply> replies;
    QByteArrayList sent;
    QByteArrayList selectedDatabases;
    std::optional<ConnectOptions> lastConnect;
    int openHandles = 0;

    ScriptedClient();
    ~ScriptedClient() override;

    MySqlHandle* init() override;
    bool realConnect(MySqlHandle* handle, const ConnectOptions& options) override;
    void close(MySqlHandle* handle) override;
    int selectDb(MySqlHandle* handle, const QByteArray& database) override;
    int realQuery(MySqlHandle* handle, QByteArrayView statement) override;
    MySqlResult* useResult(MySqlHandle* handle) override;
    std::vector<ColumnInfo> fetchFields(MySqlResult* result) override;
    bool fetchRow(MySqlResult* result, const char* const** values, const unsigned long** lengths) override;
    unsigned numFields(MySqlResult* result) override;
    void freeResult(MySqlResult* result) override;
    // These are fixed answers: no affected rows and no insert id, whatever ran.
    quint64 affectedRows(MySqlHandle*) override { return 0; }
    quint64 insertId(MySqlHandle*) override { return 0; }
    unsigned errNo(MySqlHandle* handle) override;
    QByteArray error(MySqlHandle* handle) override;
    QByteArray escape(MySqlHandle* handle, QByteArrayView text) override;
    int refresh(MySqlHandle*, unsigned) override { return 0; }
    QByteArray serverInfo(MySqlHandle*) override { return serverVersion; }
    QByteArray clientInfo() override { return "scripted"; }
    QByteArray hostInfo(MySqlHandle*) override { return hostInfo_; }
    unsigned protoInfo(MySqlHandle*) override { return 10; }

private:
    std::vector<std::unique_ptr<FakeHandle>> m_handles;
    std::vector<std::unique_ptr<FakeResult>> m_results;
};

} // namespace mysqlaccess::test
