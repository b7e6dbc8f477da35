// The wait window: made at the first wait that shows it; under a session's end what
// waits for a hanging server is given up, and the end runs once it has returned.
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
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace workstation {
namespace {

// Made at the first wait, the window does what the one made at start did: says
// what is waited for, offers the way out once asked to, and hides when done.
TEST(DbWaitDialogOnDemand, FirstWaitMakesAndShowsTheWindow)
{
    DbWaitDialogOnDemand wait;
    wait.Done(); // a statement that never waited long makes no window
    ASSERT_EQ(wait.Dialog(), nullptr);

    EXPECT_FALSE(wait.Waiting(QStringLiteral("ответа на запрос «SELECT 1»"), 0, false));
    DbWaitDialog* dialog = wait.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->L_What()->text(), QStringLiteral("Ждем ответа на запрос «SELECT 1»: 0 с"));
    EXPECT_FALSE(dialog->btnGiveUp()->isVisible());

    EXPECT_FALSE(wait.Waiting(QStringLiteral("ответа на запрос «SELECT 1»"), 2, true));
    ASSERT_TRUE(dialog->btnGiveUp()->isVisible());
    QTest::mouseClick(dialog->btnGiveUp(), Qt::LeftButton);
    EXPECT_TRUE(wait.Waiting(QStringLiteral("ответа на запрос «SELECT 1»"), 2, true));
    wait.Done();
    EXPECT_FALSE(dialog->isVisible());

    // The next wait uses the same window, the way out offered anew.
    EXPECT_FALSE(wait.Waiting(QStringLiteral("ответа на запрос «SELECT 2»"), 1, false));
    EXPECT_EQ(wait.Dialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->btnGiveUp()->isVisible());
    wait.Done();
}

// A wait first shown once the main loop is over (the journal's last upload) gives up
// at once: nobody is left to answer it.
TEST(DbWaitDialogOnDemand, AWindowFirstMadePastTheMainLoopGivesUpAtOnce)
{
    DbWaitDialogOnDemand wait;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
    EXPECT_TRUE(wait.Waiting(QStringLiteral("ответа на запрос «SELECT 1»"), 0, false));
    wait.Done();
}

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
