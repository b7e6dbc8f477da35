// What the workstation's connections hand to whatever answers on the server's
// port: no password to a server that asks for it in clear, no file at all.
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/statementkillers.h"

#include "testsupport/fakemysqlserver.h"
#include "testsupport/files.h"
#include "testsupport/wait.h"

#include <QFile>

#include <gtest/gtest.h>

namespace workstation {
namespace {

using testsupport::FakeMySqlServer;

// A password that must never appear in what the fake server receives; finding these bytes in the
// received data means it was sent in clear.
const QByteArray kWorkstationCanary = "clear-Pa55word-canary";

// Every connection in these tests goes to the fake on the loopback address, with the canary as its
// password.
void pointAtFake(DbConnection& connection, const FakeMySqlServer& fake)
{
    connection.setHostName(QStringLiteral("127.0.0.1"));
    connection.setPort(fake.port());
    connection.setUser(QStringLiteral("winzelk"));
    connection.setPassword(QString::fromLatin1(kWorkstationCanary));
}

TEST(DbConnectionTrust, NeitherTheConnectionNorTheStatementKillerSendsThePassword)
{
    // One round per script that takes a password; the method named in failures is the one switched
    // to when the script switches, otherwise the greeting's.
    for (const FakeMySqlServer::Script& script : FakeMySqlServer::passwordTakingScripts()) {
        const QByteArray method = script.switchTo.isEmpty() ? script.greetingMethod : script.switchTo;
        {
            FakeMySqlServer fake(script);
            ASSERT_TRUE(fake.listening());
            DbConnection connection;
            pointAtFake(connection, fake);
            // Connecting must fail rather than answer a password request of this kind.
            EXPECT_THROW(connection.connect(), DbError) << method.constData();
            EXPECT_FALSE(connection.connected());
            // The received bytes are searched only after the fake has seen the connection end, so
            // nothing sent late is missed.
            ASSERT_TRUE(testsupport::waitUntil([&] { return fake.connectionsEnded() == 1; }));
            EXPECT_FALSE(fake.received().contains(kWorkstationCanary)) << method.constData();
        }
        {
            FakeMySqlServer fake(script);
            StatementKillers killers;
            // The statement killer gets the same user and canary password as the connection.
            killers.start({"127.0.0.1", "winzelk", kWorkstationCanary, unsigned(fake.port()), 7});
            // The check waits until the killer's thread has finished, so all it sent is in
            // received().
            ASSERT_TRUE(testsupport::waitUntil([&] { return killers.running() == 0; }));
            EXPECT_EQ(fake.connections(), 1) << method.constData();
            EXPECT_FALSE(fake.received().contains(kWorkstationCanary)) << method.constData();
            // No kill statement reaches this server either.
            EXPECT_FALSE(fake.received().contains("KILL QUERY")) << method.constData();
        }
    }
}

TEST(DbConnectionTrust, NoFileGoesToAServerThatAsksForOne)
{
    testsupport::TempFolder folder;
    const QString named = folder.filePath(QStringLiteral("named.csv"));
    ASSERT_TRUE(testsupport::writeFile(named, "secret,line\n"));
    // Asked for after a load that names it: the workstation loads no file, so none goes.
    FakeMySqlServer fake({"mysql_native_password", {}, {}, QFile::encodeName(named), "load"});
    DbConnection connection;
    pointAtFake(connection, fake);
    connection.connect();
    // The statement fails rather than load the file the server asks for.
    EXPECT_THROW(connection.execute(QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE t").arg(named)), DbError);
    connection.disconnect();
    // Every connection must have ended before received() is searched for the file's contents.
    ASSERT_TRUE(testsupport::waitUntil([&] { return fake.connectionsEnded() == fake.connections(); }));
    EXPECT_FALSE(fake.received().contains("secret,line"));
    EXPECT_TRUE(fake.fileSent().isEmpty());
}

} // namespace
} // namespace workstation
