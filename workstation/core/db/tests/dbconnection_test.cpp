// The connection's waits for a server that does not answer: what the operator is
// shown, and what giving up leaves behind; and the zone of its session's clock.
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/statementwait.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include "testsupport/privatedb.h"
#include "testsupport/secondserver.h"
#include "testsupport/wait.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QStringList>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace workstation {
namespace {

// The operator at the wait window: reads what it says, and gives up once that is
// offered, or at once when `giveUpAt` waits have been shown (the session ends).
struct OperatorAtTheWait : StatementWait {
    QStringList seen;
    int giveUpAt = 0;
    bool Waiting(const QString& what, int seconds, bool offerGiveUp) override
    {
        seen << what + QStringLiteral(": ") + QString::number(seconds);
        return offerGiveUp || (giveUpAt > 0 && seen.size() >= giveUpAt);
    }
};

TEST(DbConnectionWaits, AConnectToAStalledServerSaysWhatItWaitsForAndCanBeGivenUp)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::SecondServer server(db);
    ASSERT_TRUE(server.started());
    auto wait = std::make_shared<OperatorAtTheWait>();
    wait->giveUpAt = 3;
    DbConnection connection;
    test::pointAtPrivateDb(connection, server.db());
    connection.setStatementWait(wait);

    ASSERT_TRUE(server.pause());
    try {
        connection.connect();
        ADD_FAILURE() << "connected to a stopped server";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isGivenUp()) << e.message().toStdString();
    }
    ASSERT_TRUE(server.resume());
    ASSERT_EQ(3, wait->seen.size());
    EXPECT_TRUE(wait->seen.first().startsWith(
        QStringLiteral("соединения с сервером MySQL %1:%2: ").arg(server.db().host).arg(server.db().port)))
        << wait->seen.first().toStdString();
    EXPECT_FALSE(connection.connected());

    // Nothing of the given-up attempt stays in the way of the next one.
    wait->giveUpAt = 0;
    connection.connect();
    EXPECT_EQ(QStringLiteral("1"), connection.execute(QStringLiteral("select 1")).rows.at(0).at(0));
}

// Each statement given up is killed on the server from a thread of its own; those
// threads are joined from the event loop as they finish, not kept until the
// program ends (nor until the next statement is given up).
TEST(DbConnectionWaits, GivenUpStatementsAreKilledOnTheServerAndTheirThreadsJoined)
{
    REQUIRE_PRIVATE_DB(db);
    auto wait = std::make_shared<OperatorAtTheWait>();
    DbConnection connection;
    test::pointAtPrivateDb(connection, db);
    connection.setStatementWait(wait);
    connection.setPatienceSeconds(1);
    DbConnection observer;
    test::pointAtPrivateDb(observer, db);
    const QString marker = QStringLiteral("given up %1").arg(quintptr(&connection));
    const QString running
        = QStringLiteral("select count(*) from information_schema.processlist where info like '%%1%'").arg(marker);

    for (int round = 0; round < 3; ++round) {
        try {
            // Busy on the server for hours: unlike sleep(), it does not end when its
            // client goes, so only the kill ends it.
            connection.execute(QStringLiteral("select benchmark(1000000000000, md5('%1'))").arg(marker));
            ADD_FAILURE() << "the statement was not given up";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isGivenUp()) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return connection.statementKillsUnderWay() == 0; }));
    // A killed statement leaves the process list when the server next looks at its
    // kill flag, a moment after the kill returned; the count's own statement names
    // the marker too.
    EXPECT_TRUE(testsupport::waitUntil([&] { return observer.execute(running).rows.at(0).at(0) == QStringLiteral("1"); }));
}

// Once the program ends, a hung server keeps no statement and no connect waiting:
// each is given up at its first step unanswered, the window never shown, so the
// journal's last upload and every statement of the end are bounded.
TEST(DbConnectionWaits, FromTheEndOnAHungServerKeepsNoStatementWaiting)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::SecondServer server(db);
    ASSERT_TRUE(server.started());
    struct EndingProgram : EndBoundedWait {
        QStringList seen;
        bool Waiting(const QString& what, int, bool) override
        {
            seen << what;
            return seen.size() >= 3; // shown a while: given up at its close box
        }
    };
    auto wait = std::make_shared<EndingProgram>();
    DbConnection connection;
    test::pointAtPrivateDb(connection, server.db());
    connection.setStatementWait(wait);
    connection.connect();
    ASSERT_TRUE(server.pause());
    wait->BeginEnd();
    for (const char* step : {"statement", "connect after it"}) {
        SCOPED_TRACE(step);
        try {
            connection.execute(QStringLiteral("select 1"));
            ADD_FAILURE() << "answered by a stopped server";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isGivenUp()) << e.message().toStdString();
        }
    }
    ASSERT_TRUE(server.resume());
    EXPECT_TRUE(wait->seen.isEmpty()) << wait->seen.join(u'\n').toStdString();
}

// Minutes the server's NOW() stands ahead of its UTC_TIMESTAMP() on the connection.
int serverOffsetMinutes(DbConnection& connection)
{
    const QString seconds
        = *connection.execute(QStringLiteral("select timestampdiff(second, utc_timestamp(), now())")).rows.at(0).at(0);
    return qRound(seconds.toDouble() / 60);
}

// Every stored time is the server's NOW() in the server's own zone, as an
// installation's older rows are: the computer's zone never reaches the session,
// on a new connection or on one that is opened again.
TEST(DbConnectionZone, TheSessionKeepsTheServersZoneWhateverTheComputersZone)
{
    REQUIRE_PRIVATE_DB(db);
    DbConnection probe;
    test::pointAtPrivateDb(probe, db);
    const int serverMinutes = serverOffsetMinutes(probe);
    const QByteArray oldZone = qgetenv("TZ");
    const auto restore = qScopeGuard([&oldZone] {
        oldZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", oldZone);
        tzset();
    });
    for (const char* zone : {"Asia/Tomsk", "America/St_Johns"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        tzset();
        ASSERT_NE(serverMinutes * 60, QDateTime::currentDateTime().offsetFromUtc());
        DbConnection connection;
        test::pointAtPrivateDb(connection, db);
        EXPECT_EQ(serverMinutes, serverOffsetMinutes(connection));
        connection.disconnect();
        EXPECT_EQ(serverMinutes, serverOffsetMinutes(connection));
    }
}

} // namespace
} // namespace workstation
