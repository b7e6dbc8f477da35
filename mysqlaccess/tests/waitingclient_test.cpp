// Calls from the window's thread wait off it, and Stop ends them: KILL QUERY from a
// connection made as the stopped one was (its TLS rule included, so the login
// never goes out in the clear), and a cut connection when the server does not
// answer that either.
#include "datasetfixture.h"
#include "mysqlaccess/client/waitingclient.h"
#include "testsupport/scriptedmysqlclient.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using testsupport::ScriptedMySqlClient;

namespace {

// Stops every read of rows at once, and cuts it when the stop does not end it soon;
// statements it lets end.
class StoppingWait final : public StatementWait {
public:
    void wait(const WaitedCall& call) override
    {
        if (call.activity.rowsRead.load() == WaitActivity::kStatement) {
            testsupport::waitOrEnd(call.waitFor, "the statement's end");
            return;
        }
        ++rowReads;
        call.stop();
        if (!call.waitFor(kShortWaitMs)) {
            ++cuts;
            call.cut();
        }
        testsupport::waitOrEnd(call.waitFor, "the end of a read of rows stopped and cut");
    }

    static constexpr int kShortWaitMs = 200;
    int rowReads = 0;
    int cuts = 0;
};

// A result whose server stalls after its first two rows.
ScriptedMySqlClient::Reply stallingRows()
{
    ScriptedMySqlClient::Reply reply;
    ColumnInfo column;
    column.name = "a";
    column.type = mysqltype::kLong;
    reply.columns = {column};
    reply.rows = {{QByteArray("1")}, {QByteArray("2")}, {QByteArray("3")}};
    reply.stallAfter = 2;
    return reply;
}

TEST(WaitingClient, StopKillsFromAConnectionMadeAsTheStoppedOneOrCutsIt)
{
    struct Case {
        bool tls;
        bool killAnswered;
        const char* error;
    };
    const Case cases[] = {
        {true, true, "1317 - Query execution was interrupted"},
        {false, true, "1317 - Query execution was interrupted"},
        {true, false, "2013 - Lost connection to server during query"},
    };
    for (const Case& c : cases) {
        ScriptedMySqlClient scripted;
        scripted.replies["select a from t"] = stallingRows();
        scripted.killsUnanswered = !c.killAnswered;
        const auto wait = std::make_shared<StoppingWait>();
        const std::unique_ptr<MySqlClient> client = makeWaitingClient(scripted, wait);
        testsupport::TestAccess access(*client);
        TMySQLServer server(access);
        server.SetHost(QStringLiteral("db.example"));
        server.SetPort(3307);
        server.SetUserName(QStringLiteral("admin"));
        server.SetPassword(QStringLiteral("s3cret"));
        server.SetOptions(c.tls ? TMySQLServerOptions(coSSL | coInteractive) : TMySQLServerOptions(coInteractive));
        TMySQLDataset ds;
        ds.SetServer(&server);
        ds.SetSQL(QStringLiteral("select a from t"));

        EXPECT_EQ(test::errorOf([&] { ds.Open(); }), QLatin1String(c.error)) << c.tls;
        EXPECT_FALSE(ds.Active());
        EXPECT_EQ(wait->rowReads, 1);
        EXPECT_EQ(wait->cuts, c.killAnswered ? 0 : 1);
        ASSERT_EQ(scripted.kills.size(), 1u);
        const ScriptedMySqlClient::Kill& kill = scripted.kills.front();
        const ConnectOptions& stopped = *scripted.lastConnect;
        EXPECT_EQ(kill.options.requireTls, c.tls);
        EXPECT_EQ(kill.options.requireTls, stopped.requireTls);
        EXPECT_EQ(kill.options.host, QByteArray("db.example"));
        EXPECT_EQ(kill.options.port, 3307u);
        EXPECT_EQ(kill.options.user, QByteArray("admin"));
        EXPECT_EQ(kill.options.password, QByteArray("s3cret"));
        EXPECT_EQ(kill.options.clientFlags, stopped.clientFlags);
        EXPECT_GT(kill.options.timeoutSeconds, 0u); // a kill never waits long itself
        EXPECT_EQ(kill.threadId, scripted.threadId(server.GetHandle()));
    }
}

} // namespace
