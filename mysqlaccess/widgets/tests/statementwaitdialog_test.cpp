// A statement that waits on its server runs off the window's thread: the window's
// events go on, and Stop ends the statement (KILL QUERY from a second connection,
// or, when the server does not answer at all, a cut connection).
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "mysqlaccess/widgets/statementwaitdialog.h"
#include "testsupport/secondserver.h"
#include "testsupport/testaccess.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mysqlaccess;

namespace {

class StatementWaitTest : public test::ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        exec(QStringLiteral("create table t (id int primary key)"));
        test::configure(m_waiting, db());
        m_waiting.SetDatabaseName(databaseName());
        m_waiting.Open();
    }
    // Presses Stop once the wait window has been up for a few ticks of a window
    // timer: the events go on while the statement waits.
    void stopWhenShown()
    {
        auto* ticker = new QTimer(qApp);
        QObject::connect(ticker, &QTimer::timeout, ticker, [this, ticker] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QLatin1String("frmStatementWait"))
                return;
            if (++m_ticksShown < 3)
                return;
            m_shown = true;
            ticker->deleteLater();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnStop")), Qt::LeftButton);
        });
        ticker->start(50);
    }

    int m_ticksShown = 0;
    bool m_shown = false;
    testsupport::ScriptedUi m_waitUi;
    // A client whose calls from the window's thread wait under the wait window.
    testsupport::TestAccess m_waitAccess{makeStatementWaitDialog(), m_waitUi};
    TMySQLServer m_waiting{m_waitAccess};
};

TEST_F(StatementWaitTest, StopEndsAStatementThatWaitsForALock)
{
    TMySQLServer holder(m_waitAccess);
    test::configure(holder, db());
    holder.SetDatabaseName(databaseName());
    holder.Open();
    holder.ExecSQL(QStringLiteral("lock tables t write"));

    stopWhenShown();
    const QString error = test::errorOf([this] { m_waiting.ExecSQL(QStringLiteral("insert into t values (1)")); });
    EXPECT_TRUE(m_shown);
    // Said as the user's own stop, not as the server's "1317 - Query execution was interrupted".
    EXPECT_EQ(error, kStoppedByUser);
    holder.ExecSQL(QStringLiteral("unlock tables"));
    // The connection serves the next statement.
    m_waiting.ExecSQL(QStringLiteral("insert into t values (2)"));
}

// A server that takes the connection and never says a word: its KILL cannot reach
// it either, so Stop cuts the connection.
TEST_F(StatementWaitTest, StopCutsTheConnectionOfAServerThatNeverAnswers)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    TMySQLServer silent(m_waitAccess);
    test::configure(silent, db());
    silent.SetHost(QStringLiteral("127.0.0.1"));
    silent.SetPort(ntohs(address.sin_port));
    stopWhenShown();
    const QString error = test::errorOf([&] { silent.Open(); });
    EXPECT_TRUE(m_shown);
    EXPECT_NE(error, QStringLiteral("<no error>"));
    EXPECT_FALSE(silent.Connected());
    ::close(listener);
}

// A server that stalls while it sends rows (stopped, its connections open): the
// wait window says that rows came and then that none has for a while; Stop is
// answered at once, and since such a server takes no KILL either, the connection
// is cut and the read ends with an error instead of waiting for good.
TEST_F(StatementWaitTest, RowsThatStopComingAreSaidAndStopEndsTheRead)
{
    testsupport::SecondServer second(db());
    ASSERT_TRUE(second.started());
    TMySQLServer server(m_waitAccess);
    test::configure(server, second.db());
    server.SetDatabaseName(QStringLiteral("mysql")); // any database: the rows come from a sequence
    server.Open();
    TMySQLDataset ds;
    ds.SetServer(&server);
    // Rows that keep coming for seconds, a few kilobytes at a time.
    ds.SetSQL(QStringLiteral("select seq, repeat('x', 4000) as pad, sleep(0.002) from seq_1_to_5000"));

    QStringList said;
    bool paused = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("frmStatementWait"))
            return;
        const QString text = dialog->findChild<QLabel*>(QStringLiteral("lblWaitingFor"))->text();
        // A window that cannot be resized gets no resize handle under its button.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        if (said.isEmpty() || said.last() != text)
            said << text;
        if (!paused && text.startsWith(QLatin1String("Reading rows from the server:"))) {
            paused = second.pause();
        } else if (paused && text.startsWith(QLatin1String("The server has sent no rows for"))) {
            auto* stop = dialog->findChild<QPushButton*>(QStringLiteral("btnStop"));
            if (!stop->isEnabled())
                return;
            QTest::mouseClick(stop, Qt::LeftButton);
            said << dialog->findChild<QLabel*>(QStringLiteral("lblWaitingFor"))->text();
        }
    });
    ticker.start(50);
    const QString error = test::errorOf([&] { ds.Open(); });
    ticker.stop();
    ASSERT_TRUE(paused) << qPrintable(error + u'\n' + said.join(u'\n'));
    ASSERT_TRUE(second.resume());

    EXPECT_TRUE(error.startsWith(QLatin1String("2013 - "))) << qPrintable(error); // lost connection
    EXPECT_FALSE(ds.Active());
    // What the window said, in order: rows, none for a while, the stop (answered in
    // the click itself); the cut follows, which ends the read at once.
    ASSERT_GE(said.size(), 3) << qPrintable(said.join(u'\n'));
    EXPECT_TRUE(said.first().startsWith(QLatin1String("Reading rows from the server:"))) << qPrintable(said.join(u'\n'));
    const qsizetype stopping = said.indexOf(QStringLiteral("Waiting for the server to stop the statement."));
    ASSERT_GT(stopping, 0) << qPrintable(said.join(u'\n'));
    EXPECT_TRUE(said.at(stopping - 1).startsWith(QLatin1String("The server has sent no rows for")));
    // The cut connection is not made again behind the user's back (to a server that
    // might not answer that either): the next statement says the server has gone.
    ds.SetSQL(QStringLiteral("select 1"));
    EXPECT_TRUE(test::errorOf([&] { ds.Open(); }).startsWith(QLatin1String("2006 - ")));
}

} // namespace

// A server killed while it sends rows: the read ends at once with the lost
// connection, no wait window left behind, and once the server is back the same
// connection reads again.
TEST_F(StatementWaitTest, AServerKilledWhileRowsComeEndsTheReadWithItsReason)
{
    testsupport::SecondServer second(db());
    ASSERT_TRUE(second.started());
    TMySQLServer server(m_waitAccess);
    test::configure(server, second.db());
    server.SetDatabaseName(QStringLiteral("mysql"));
    server.Open();
    TMySQLDataset ds;
    ds.SetServer(&server);
    ds.SetSQL(QStringLiteral("select seq, repeat('x', 4000) as pad, sleep(0.002) from seq_1_to_5000"));

    bool killed = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (killed || !dialog || dialog->objectName() != QLatin1String("frmStatementWait"))
            return;
        if (dialog->findChild<QLabel*>(QStringLiteral("lblWaitingFor"))->text().startsWith(QLatin1String("Reading rows")))
            killed = second.kill();
    });
    ticker.start(50);
    const QString error = test::errorOf([&] { ds.Open(); });
    ticker.stop();
    ASSERT_TRUE(killed);
    EXPECT_TRUE(error.startsWith(QLatin1String("2013 - ")) || error.startsWith(QLatin1String("2026 - "))) << qPrintable(error);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    ASSERT_TRUE(second.start());
    ds.SetSQL(QStringLiteral("select seq from seq_1_to_3"));
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
}
