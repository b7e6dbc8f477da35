#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "testsupport/fakemysqlserver.h"
#include "testsupport/files.h"
#include "testsupport/privatedb.h"
#include "testsupport/testaccess.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace mysqlaccess;
using testsupport::FakeMySqlServer;

namespace {

// Would be seen whole in what the server got, were it sent in clear.
const QByteArray kCanaryPassword = "clear-Pa55word-canary";

ConnectOptions fakeServerOptions(const FakeMySqlServer& server)
{
    ConnectOptions options;
    options.host = "127.0.0.1";
    options.port = unsigned(server.port());
    options.user = "winzelk";
    options.password = kCanaryPassword;
    options.reconnect = false;
    return options;
}

TEST(MariaDbClientLogin, NoPathHandsThePasswordToAServerThatAsksForIt)
{
    testsupport::TestAccess access;
    for (const FakeMySqlServer::Script& script : FakeMySqlServer::passwordTakingScripts()) {
        const QByteArray method = script.switchTo.isEmpty() ? script.greetingMethod : script.switchTo;
        // The three ways a connection of the access layer is made: a connection of
        // the server object, the probe of a server that may have gone, the killer of a statement.
        const std::function<bool(const FakeMySqlServer&)> paths[] = {
            [&](const FakeMySqlServer& fake) {
                MySqlHandle* handle = access.client.init();
                const bool connected = access.client.realConnect(handle, fakeServerOptions(fake));
                access.client.close(handle);
                return connected;
            },
            [&](const FakeMySqlServer& fake) { return access.client.serverProbe(fakeServerOptions(fake))(); },
            [&](const FakeMySqlServer& fake) {
                access.client.queryKiller(fakeServerOptions(fake), 7)();
                return fake.received().contains("KILL QUERY");
            },
        };
        for (size_t path = 0; path < std::size(paths); ++path) {
            FakeMySqlServer fake(script);
            ASSERT_TRUE(fake.listening());
            EXPECT_FALSE(paths[path](fake)) << method.constData() << ", path " << path;
            ASSERT_TRUE(testsupport::waitUntil([&] { return fake.connectionsEnded() == fake.connections(); }));
            EXPECT_EQ(fake.connections(), 1) << method.constData() << ", path " << path;
            EXPECT_FALSE(fake.received().contains(kCanaryPassword)) << method.constData() << ", path " << path;
        }
    }
}

TEST(MariaDbClientLogin, ALoginAgainAfterALostConnectionSendsNoPasswordEither)
{
    // The client library logs in again on its own when a statement finds the
    // connection gone; that second login is asked for the clear-text method.
    testsupport::TestAccess access;
    FakeMySqlServer::Script script{"mysql_native_password", "mysql_clear_password", {}, {}};
    script.switchFromConnection = 2;
    script.cutFirstAtItsFirstStatement = true;
    FakeMySqlServer fake(script);
    ConnectOptions options = fakeServerOptions(fake);
    options.reconnect = true;
    MySqlHandle* handle = access.client.init();
    ASSERT_TRUE(access.client.realConnect(handle, options)) << access.client.error(handle).constData();
    // Lost under the first statement; the next logs in again before it is sent.
    EXPECT_NE(access.client.realQuery(handle, "select 1"), 0);
    EXPECT_NE(access.client.realQuery(handle, "select 2"), 0);
    access.client.close(handle);
    ASSERT_TRUE(testsupport::waitUntil([&] { return fake.connectionsEnded() == fake.connections(); }));
    EXPECT_EQ(fake.connections(), 2);
    EXPECT_FALSE(fake.received().contains(kCanaryPassword));
}

TEST(MariaDbClientLogin, TheHashedMethodStillLogsIn)
{
    testsupport::TestAccess access;
    // Asked again for the same method, with a challenge of its own (its closing NUL too).
    FakeMySqlServer fake({"mysql_native_password", "mysql_native_password", QByteArray("abcdefghij0123456789", 21), {}});
    MySqlHandle* handle = access.client.init();
    EXPECT_TRUE(access.client.realConnect(handle, fakeServerOptions(fake))) << access.client.error(handle).constData();
    access.client.close(handle);
    EXPECT_FALSE(fake.received().contains(kCanaryPassword));
}

TEST(MariaDbClientLogin, RequiredTlsRefusesAPlainServerBeforeTheLogin)
{
    testsupport::TestAccess access;
    FakeMySqlServer fake({});
    ConnectOptions options = fakeServerOptions(fake);
    options.requireTls = true;
    MySqlHandle* handle = access.client.init();
    EXPECT_FALSE(access.client.realConnect(handle, options));
    access.client.close(handle);
    ASSERT_TRUE(testsupport::waitUntil([&] { return fake.connectionsEnded() == 1; }));
    // Not even the login's answer (the user's name and the proof made from the password).
    EXPECT_FALSE(fake.received().contains("winzelk")) << fake.received().toHex().constData();
}

// A statement run on a connection of the access layer; its error text, empty when it ran.
QByteArray runOnFake(MySqlClient& client, const FakeMySqlServer& fake, const QByteArray& statement)
{
    MySqlHandle* handle = client.init();
    QByteArray error = "no connection";
    if (client.realConnect(handle, fakeServerOptions(fake)))
        error = client.realQuery(handle, statement) == 0 ? QByteArray() : client.error(handle);
    client.close(handle);
    return error;
}

TEST(MariaDbClientLocalFiles, OnlyTheFileTheStatementNamedIsSent)
{
    testsupport::TempFolder folder;
    const QByteArray named = QFile::encodeName(folder.path() + QStringLiteral("/named.csv"));
    const QByteArray other = QFile::encodeName(folder.path() + QStringLiteral("/secret.txt"));
    ASSERT_TRUE(testsupport::writeFile(QFile::decodeName(named), "1,named\n"));
    ASSERT_TRUE(testsupport::writeFile(QFile::decodeName(other), "the secret\n"));
    testsupport::TestAccess access;
    const QByteArray load = "LOAD DATA LOCAL INFILE '" + named + "' INTO TABLE t";
    struct Case {
        const char* what;
        QByteArray statement;
        QByteArray asked;
        bool sent;
        bool namedInTheError; // the client library refuses after a statement not beginning with LOAD, in its own words
    };
    const Case cases[] = {
        {"the named file", load, named, true, false},
        {"another file after a load", load, other, false, true},
        {"a file after a load of the server's own file", "LOAD DATA INFILE '" + named + "' INTO TABLE t", named, false, true},
        {"a file after a select", "SELECT 1", named, false, false},
    };
    for (const Case& c : cases) {
        FakeMySqlServer fake({"mysql_native_password", {}, {}, c.asked});
        const QByteArray error = runOnFake(access.client, fake, c.statement);
        if (c.sent) {
            EXPECT_TRUE(error.isEmpty()) << c.what << ": " << error.constData();
            EXPECT_EQ(fake.fileSent(), "1,named\n") << c.what;
            continue;
        }
        EXPECT_FALSE(fake.received().contains("secret")) << c.what;
        EXPECT_TRUE(fake.fileSent().isEmpty()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        // The user who ran it is told which file was refused.
        if (c.namedInTheError) {
            EXPECT_TRUE(error.contains(c.asked)) << c.what << ": " << error.constData();
        }
    }
}

TEST(MariaDbClientLocalFiles, TheNamedFileLoadsIntoTheRealServer)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::TempDatabase database(db);
    ASSERT_TRUE(db.exec("create table t (id int primary key, name varchar(20))", database.name().toUtf8()));
    testsupport::TempFolder folder;
    const QString named = folder.path() + QStringLiteral("/named's.csv");
    ASSERT_TRUE(testsupport::writeFile(named, "1,first\n2,second\n"));
    testsupport::TestAccess access;
    TMySQLServer server(access);
    server.SetHost(db.host);
    server.SetPort(quint16(db.port));
    server.SetUserName(db.user);
    server.SetPassword(db.password);
    server.SetDatabaseName(database.name());
    server.Open();
    server.ExecSQL(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE t FIELDS TERMINATED BY ','")
                       .arg(QString(named).replace(QStringLiteral("'"), QStringLiteral("\\'"))));
    TMySQLDataset rows;
    rows.SetServer(&server);
    rows.SetSQL(QStringLiteral("select group_concat(id, ':', name order by id) from t"));
    rows.Open();
    EXPECT_EQ(rows.Fields(0)->AsString(), QStringLiteral("1:first,2:second"));
}

} // namespace
