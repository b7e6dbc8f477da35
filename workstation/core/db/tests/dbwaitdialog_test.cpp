// The wait window under a session's end: what waits for a hanging server is given
// up, and the end runs once it has returned, never under it.
#include "workstation/core/db/widgets/dbwaitdialog.h"

#include "platform/widgets/sessionend.h"
#include "testsupport/privatedb.h"
#include "testsupport/secondserver.h"
#include "testsupport/wait.h"
#include "testsupport/widgetclipcheck.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include <QApplication>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace workstation {
namespace {

TEST(DbWaitDialog, ASessionEndGivesTheWaitUpAndRunsOnceTheStatementHasReturned)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::SecondServer server(db);
    ASSERT_TRUE(server.started());
    auto wait = std::make_shared<DbWaitDialog>();
    DbConnection connection;
    test::pointAtPrivateDb(connection, server.db());
    connection.setStatementWait(wait);
    connection.setPatienceSeconds(0); // never offered: only the session's end gives it up
    connection.connect();

    bool inStatement = false;
    int ends = 0;
    bool endedUnderTheStatement = false;
    QStringList clipped;
    QString shown;
    const int level = QThread::currentThread()->loopLevel();
    QTimer endOfSession;
    endOfSession.setSingleShot(true);
    QObject::connect(&endOfSession, &QTimer::timeout, [&] {
        shown = wait->L_What()->text();
        clipped = testsupport::checkWindow(*wait, QStringLiteral("dbwaitdialog"));
        platform::endSessionInMainLoop(
            level,
            [&] {
                ++ends;
                endedUnderTheStatement = inStatement;
            },
            [&] { ADD_FAILURE() << "the statement did not return"; }, testsupport::kDefaultWaitMs);
    });
    // A failing run ends once the server goes on, instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { server.resume(); });

    ASSERT_TRUE(server.pause());
    endOfSession.start(DbConnection::kQuietWaitMs * 2);
    watchdog.start(testsupport::kDefaultWaitMs);
    bool givenUp = false;
    inStatement = true;
    try {
        connection.execute(QStringLiteral("select 1"));
    } catch (const DbError& e) {
        givenUp = e.isGivenUp();
    }
    inStatement = false;
    watchdog.stop();
    ASSERT_TRUE(server.resume());

    EXPECT_TRUE(givenUp);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Ждем ответа сервера MySQL на запрос «select 1»: "))) << shown.toStdString();
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return ends == 1; }));
    EXPECT_FALSE(endedUnderTheStatement);
    EXPECT_FALSE(wait->isVisible());
}

// An end asked while the program still sets up: every wait for the server from then
// on gives up at its first sight, also one whose window's closing would come only
// after the code that waits has returned (it waits inside a queued call).
TEST(DbWaitDialog, AnEndAskedDuringTheSetUpGivesUpEveryWaitFromThenOn)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::SecondServer server(db);
    ASSERT_TRUE(server.started());
    auto wait = std::make_shared<DbWaitDialog>();
    // A failing run ends once the server goes on, instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { server.resume(); });
    ASSERT_TRUE(server.pause());
    watchdog.start(testsupport::kDefaultWaitMs);
    platform::closeQuestionsFromNowOn();
    std::vector<bool> givenUp;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            for (int i = 0; i < 2; ++i) {
                DbConnection connection;
                test::pointAtPrivateDb(connection, server.db());
                connection.setStatementWait(wait);
                try {
                    connection.connect();
                    givenUp.push_back(false);
                } catch (const DbError& e) {
                    givenUp.push_back(e.isGivenUp());
                }
            }
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(testsupport::waitUntil([&] { return givenUp.size() == 2; }));
    watchdog.stop();
    ASSERT_TRUE(server.resume());
    EXPECT_EQ(givenUp, (std::vector<bool>{true, true}));
    // The rest of this process's tests wait as usual.
    qDeleteAll(qApp->findChildren<QObject*>(QStringLiteral("closesQuestionsFromNowOn")));
}

} // namespace
} // namespace workstation
