/*
 * Tests the DbExecSQL family of helpers on a temporary database. It covers how a script is split
 * at semicolons outside literals, which short pieces are skipped, and how a failure is kept per
 * query for DbLastError while later pieces still run. It also covers the readers' fallbacks, the
 * session's cp1251 charset and lenient mode, reopening after a dropped connection, lock waits with
 * the busy handler, and query navigation. The fixture connects and creates table t(id, s); rows()
 * reads s back through a query of its own, so m_query's dataset and error text stay untouched.
 */
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include "testsupport/tempdatabasetest.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace workstation;

namespace {

class DbShellTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        workstation::test::pointAtPrivateDb(m_connection, db(), databaseName());
        m_connection.connect();
        ASSERT_EQ(0, DbExecSQL(&m_query, QStringLiteral("create table t (id int, s varchar(50))"), 0, 1))
            << DbLastError(&m_query).toStdString();
    }

    // The texts of table t in id order.
    QStringList rows()
    {
        DbQuery q(&m_connection);
        // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function
        // returning void.
        EXPECT_EQ(0, DbExecSQL(&q, QStringLiteral("select s from t order by id"), 1, 1));
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << DbGetString(&q, QStringLiteral("S"));
        return out;
    }

    DbConnection m_connection;
    // The query holds a pointer to m_connection, which is declared first and so outlives it.
    DbQuery m_query{&m_connection};
};

TEST_F(DbShellTest, SplitsOnlyOutsideLiterals)
{
    struct Case {
        const char* sql;
        QStringList stored;
    };
    // A semicolon inside single or double quotes, under the other kind of quote, after a doubled
    // '' or after a backslash-escaped quote does not split; the last case splits at each semicolon
    // and ignores the CR LF tail.
    const Case cases[] = {
        {"insert into t values (1,'a;b')", {"a;b"}},
        {"insert into t values (1,\"x;y\")", {"x;y"}},
        {"insert into t values (1,'say \"hi; there')", {"say \"hi; there"}},
        {"insert into t values (1,\"it's; fine\")", {"it's; fine"}},
        {"insert into t values (1,'it''s;ok')", {"it's;ok"}},
        {"insert into t values (1,'back\\';slash')", {"back';slash"}},
        {"insert into t values (1,'Привет;мир')", {"Привет;мир"}},
        {"insert into t values (1,'a');\r\ninsert into t values (2,'b');", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The table is cleared before each case, so rows() shows only that case's rows.
        ASSERT_EQ(0, DbExecSQL(&m_query, QStringLiteral("delete from t"), 0, 1));
        EXPECT_EQ(0, DbExecSQL(&m_query, QString::fromUtf8(c.sql), 0, 1)) << DbLastError(&m_query).toStdString();
        EXPECT_EQ(c.stored, rows());
    }
}

TEST_F(DbShellTest, ShortPiecesAreSkipped)
{
    struct Case {
        const char* sql;
        int result;
        QString a; // field a of the dataset afterwards
    };
    // The result is 1 when any piece fails; field a shows which select ran last.
    const Case cases[] = {
        {"sel", 0, ""},                 // three characters: nothing runs
        {"select 1 as a;\r\n", 0, "1"}, // the two-character tail does not run
        {"abc;select 2 as a", 0, "2"},  // an ended piece of three is skipped
        {"select 3 as a;abc", 1, ""},   // a tail of three runs (and fails)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Closing first keeps a value of a from the previous case out of this one.
        m_query.close();
        EXPECT_EQ(c.result, DbExecSQL(&m_query, QString::fromUtf8(c.sql), 1, 1));
        EXPECT_EQ(c.a, DbGetString(&m_query, QStringLiteral("a")));
    }
}

TEST_F(DbShellTest, FailureInTheMiddleDoesNotStopTheRest)
{
    // The server names the missing table with its database, as the expected message shows.
    const QString missing = databaseName() + QStringLiteral(".missing");
    // The middle insert fails, yet both good inserts run, and the call reports 1 for the failure.
    EXPECT_EQ(1,
              DbExecSQL(&m_query,
                        QStringLiteral("insert into t values (1,'a');insert into missing values (1);"
                                       "insert into t values (2,'b')"),
                        0, 1));
    EXPECT_EQ(QStringLiteral("Ошибка 'Table '%1' doesn't exist' с кодом 1146").arg(missing), DbLastError(&m_query));
    EXPECT_EQ(QStringList({"a", "b"}), rows());

    // The server's message quotes the statement; its "%2" stays text.
    EXPECT_EQ(1, DbExecSQL(&m_query, QStringLiteral("select * from `no%2`"), 1, 1));
    EXPECT_EQ(QStringLiteral("Ошибка 'Table '") + databaseName() + QStringLiteral(".no%2' doesn't exist' с кодом 1146"),
              DbLastError(&m_query));

    // The last failure's text is kept; a later success does not clear it.
    EXPECT_EQ(1, DbExecSQL(&m_query, QStringLiteral("drop table nothere;select * from missing;select 1"), 1, 1));
    EXPECT_TRUE(DbLastError(&m_query).contains(QStringLiteral("с кодом 1146"))) << DbLastError(&m_query).toStdString();

    // The next call starts with an empty text.
    EXPECT_EQ(0, DbExecSQL(&m_query, QStringLiteral("select 1"), 1, 1));
    EXPECT_TRUE(DbLastError(&m_query).isEmpty());
}

TEST_F(DbShellTest, EachQueryKeepsItsOwnFailure)
{
    // A statement on another query (a rollback, a refresh between) leaves the text alone.
    DbQuery other(m_query.connection());
    EXPECT_EQ(1, DbExecSQL(&m_query, QStringLiteral("select * from missing"), 1, 1));
    EXPECT_EQ(0, DbExecSQL(&other, QStringLiteral("select 1"), 1, 1));
    EXPECT_TRUE(DbLastError(&m_query).contains(QStringLiteral("с кодом 1146"))) << DbLastError(&m_query).toStdString();
    EXPECT_TRUE(DbLastError(&other).isEmpty());

    // A null query fails with 1 and a fixed text, not a crash.
    EXPECT_EQ(1, DbExecSQL(nullptr, QStringLiteral("select 1"), 1, 1));
    EXPECT_EQ(QStringLiteral("Набор данных не задан"), DbLastError(nullptr));
}

TEST_F(DbShellTest, TheConnectionsCursorShowsWhileAWaitedRunLasts)
{
    struct CountingCursor : SqlWaitCursor {
        void show() override { events << QStringLiteral("show"); }
        void restore() override { events << QStringLiteral("restore"); }
        QStringList events;
    };
    auto cursor = std::make_shared<CountingCursor>();
    m_connection.setWaitCursor(cursor);
    // With the last argument 0, no cursor is shown.
    EXPECT_EQ(0, DbExecSQL(&m_query, QStringLiteral("select 1"), 1, 0));
    EXPECT_TRUE(cursor->events.isEmpty());
    // With the last argument 1, the cursor is shown once and restored once over both pieces, the
    // failing one included.
    EXPECT_EQ(1, DbExecSQL(&m_query, QStringLiteral("select 1;select * from missing"), 1, 1));
    EXPECT_EQ((QStringList{QStringLiteral("show"), QStringLiteral("restore")}), cursor->events);
}

TEST_F(DbShellTest, ReadersGiveDefaultsInsteadOfErrors)
{
    ASSERT_EQ(0,
              DbExecSQL(&m_query,
                        QStringLiteral("select NULL as n, '12x' as bad, '-7' as neg, '12.50' as f, "
                                       "'12,50' as fc, 'x' as n"),
                        1, 1));
    int error = 0;
    // A NULL reads as 0 and sets the error flag.
    EXPECT_EQ(0, DbGetInt(&m_query, QStringLiteral("n"), &error));
    EXPECT_EQ(1, error);
    error = 0;
    // "12x" is not a whole number, so it gives 0 with the flag set.
    EXPECT_EQ(0, DbGetInt(&m_query, QStringLiteral("bad"), &error));
    EXPECT_EQ(1, error);
    error = 5;
    // The name matches in any case; on success the error flag keeps whatever the caller put there.
    EXPECT_EQ(-7, DbGetInt(&m_query, QStringLiteral("NEG"), &error));
    EXPECT_EQ(5, error); // left alone on success
    error = 0;
    EXPECT_EQ(0, DbGetInt(&m_query, QStringLiteral("nofield"), &error));
    EXPECT_EQ(1, error);
    // The error pointer may be left out, and a null query gives 0.
    EXPECT_EQ(0, DbGetInt(nullptr, QStringLiteral("neg")));

    EXPECT_DOUBLE_EQ(12.5, DbGetFloat(&m_query, QStringLiteral("f")));
    // A comma decimal is not taken: it gives 0, not 12.5.
    EXPECT_DOUBLE_EQ(0, DbGetFloat(&m_query, QStringLiteral("fc")));
    EXPECT_DOUBLE_EQ(0, DbGetFloat(&m_query, QStringLiteral("n")));

    // With two columns named n, the first one, the NULL, is read.
    EXPECT_EQ(QString(), DbGetString(&m_query, QStringLiteral("n"))); // NULL, the first of two "n"
    EXPECT_EQ(QString(), DbGetString(nullptr, QStringLiteral("n")));
    EXPECT_EQ(QString(), DbGetString(&m_query, QStringLiteral("nofield")));
}

TEST_F(DbShellTest, SessionIsCp1251AndLenient)
{
    // The statements put '' into numbers and over-long texts into short columns.
    EXPECT_EQ(0,
              DbExecSQL(&m_query,
                        QStringLiteral("insert into t values ('', 'это текст длиннее пятидесяти знаков, он будет обрезан')"), 0,
                        1))
        << DbLastError(&m_query).toStdString();
    ASSERT_EQ(0, DbExecSQL(&m_query, QStringLiteral("select @@character_set_client as c, @@sql_mode as m"), 1, 1));
    EXPECT_EQ(QStringLiteral("cp1251"), DbGetString(&m_query, QStringLiteral("c")));
    // The session's sql_mode is empty, which is what lets the insert above through.
    EXPECT_EQ(QString(), DbGetString(&m_query, QStringLiteral("m")));
}

TEST_F(DbShellTest, ADroppedConnectionIsOpenedAgainOnceAndSaysSo)
{
    QStringList events;
    // The observer gets each change of state with a line that says what happened.
    m_connection.addStateObserver(
        [&](bool connected, const QString& line) { events << QString::number(connected) + QLatin1Char(' ') + line; });
    DbConnection killer;
    workstation::test::pointAtPrivateDb(killer, db(), databaseName());
    // A second connection kills the first on the server, using the id the first reports for
    // itself.
    const auto dropConnection = [&] {
        const QString id = m_connection.execute(QStringLiteral("select connection_id()")).rows.at(0).at(0).value_or("");
        killer.execute(QStringLiteral("kill ") + id);
    };

    // A read is repeated on the new connection; the session is set up again.
    dropConnection();
    // The read is repeated on the reopened connection; sql_mode is empty again, so the session was
    // set up again.
    const DbResult read = m_connection.execute(QStringLiteral("select @@sql_mode"));
    EXPECT_EQ(QString(), read.rows.at(0).at(0).value_or("NULL"));
    // One loss and one restore: the read was repeated once, not retried in a loop.
    ASSERT_EQ(2, events.size());
    EXPECT_TRUE(events[0].startsWith(QStringLiteral("0 Соединение с сервером MySQL потеряно: "))) << events[0].toStdString();
    EXPECT_EQ(QStringLiteral("1 Соединение с сервером MySQL восстановлено"), events[1]);

    // A change is never sent twice: it runs once whichever way the loss shows.
    dropConnection();
    // If the loss surfaces as an error, the test repeats the insert itself; either way exactly one
    // row must result.
    try {
        m_connection.execute(QStringLiteral("insert into t values (1, 'один раз')"));
    } catch (const DbError&) {
        m_connection.execute(QStringLiteral("insert into t values (1, 'один раз')"));
    }
    EXPECT_EQ(QStringList{QStringLiteral("один раз")}, rows());
    // The second drop adds one more loss and one more restore.
    EXPECT_EQ(4, events.size());
}

// Another client holds the table: a statement waits only the connection's lock wait,
// then the operator is asked; a retry after the table is let go runs it once.
TEST_F(DbShellTest, ATableHeldElsewhereWaitsBrieflyThenAsks)
{
    DbConnection holder;
    workstation::test::pointAtPrivateDb(holder, db(), databaseName());
    // The next statement reconnects with the new lock wait, as the variables read back show.
    m_connection.disconnect();
    m_connection.setLockWaitSeconds(1);
    const DbResult waits = m_connection.execute(QStringLiteral("select @@lock_wait_timeout, @@innodb_lock_wait_timeout"));
    ASSERT_EQ(QStringLiteral("1"), waits.rows.at(0).at(0));
    ASSERT_EQ(QStringLiteral("1"), waits.rows.at(0).at(1));
    int asked = 0;
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry);
        holder.execute(QStringLiteral("lock tables t write"));
        // The handler is asked once the lock wait has run out; returning true retries the
        // statement, and in the retry round the table is unlocked first, so the retry succeeds.
        m_connection.setBusyHandler([&] {
            ++asked;
            if (retry)
                holder.execute(QStringLiteral("unlock tables"));
            return retry;
        });
        try {
            m_connection.execute(QStringLiteral("insert into t values (1, 'занято')"));
            EXPECT_TRUE(retry);
        } catch (const DbError& e) {
            EXPECT_FALSE(retry);
            // Without a retry the statement throws a lock-wait error, and the test unlocks the
            // table itself.
            EXPECT_TRUE(e.isLockWait()) << e.message().toStdString();
            holder.execute(QStringLiteral("unlock tables"));
        }
    }
    // Replaced by a handler that captures nothing from the finished loop; it only counts and
    // refuses.
    m_connection.setBusyHandler([&] { return ++asked, false; });
    EXPECT_EQ(2, asked);
    // Only the retried insert is stored, and once.
    EXPECT_EQ(QStringList{QStringLiteral("занято")}, rows());

    // Inside a transaction the caller decides: nothing is run twice behind its back.
    holder.execute(QStringLiteral("lock tables t write"));
    m_connection.execute(QStringLiteral("start transaction"));
    // Inside a transaction the statement throws without asking the handler, so the count stays at
    // 2.
    EXPECT_THROW(m_connection.execute(QStringLiteral("insert into t values (2, 'в транзакции')")), DbError);
    EXPECT_EQ(2, asked);
    m_connection.execute(QStringLiteral("rollback"));
    holder.execute(QStringLiteral("unlock tables"));
}

TEST_F(DbShellTest, QueryNavigationAndLocate)
{
    ASSERT_EQ(0, DbExecSQL(&m_query, QStringLiteral("insert into t values (1,'a'),(2,'Bb'),(3,'c')"), 0, 1));
    ASSERT_EQ(0, DbExecSQL(&m_query, QStringLiteral("select * from t order by id"), 1, 1));
    EXPECT_EQ(3, m_query.recordCount());
    // Record numbers start at 1, and bof holds on the first record after the select.
    EXPECT_EQ(1, m_query.recNo());
    EXPECT_TRUE(m_query.bof());
    m_query.last();
    // eof is already true on the last record, not only past it.
    EXPECT_TRUE(m_query.eof());
    EXPECT_EQ(QStringLiteral("c"), m_query.value(QStringLiteral("s")));
    // Both the field name and the value are matched ignoring case here, which moves the query to
    // record 2.
    EXPECT_TRUE(m_query.locate(QStringLiteral("S"), QStringLiteral("bb"), DbQuery::CaseInsensitive));
    EXPECT_EQ(2, m_query.recNo());
    // By default the match is case-sensitive; a failed locate leaves the position where it was.
    EXPECT_FALSE(m_query.locate(QStringLiteral("s"), QStringLiteral("bb")));
    EXPECT_EQ(2, m_query.recNo());

    ASSERT_EQ(0, DbExecSQL(&m_query, QStringLiteral("select * from t where id > 9"), 1, 1));
    EXPECT_TRUE(m_query.eof() && m_query.bof());
    // An empty result is at bof and eof at once, with record number 0.
    EXPECT_EQ(0, m_query.recNo());
}

} // namespace
