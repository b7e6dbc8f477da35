// Out of strict mode the server stores a value other than the one sent (a text cut
// to its column, a number clamped, bytes cut) and says so only in the statement's
// warnings: every write sent for the user reads them and tells them.
#include "datasetfixture.h"
#include "testsupport/scriptedui.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

#include <utility>

using namespace mysqlaccess;
using namespace mysqlaccess::test;

namespace {

class UserWriteTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        configure(m_server, db());
        m_server.SetDatabaseName(databaseName());
        m_server.Open();
        m_server.ExecSQL(QStringLiteral("set session sql_mode = ''"));
        m_server.ExecSQL(QStringLiteral("create table w (id int not null primary key, v varchar(3), n tinyint, b blob) "
                                        "engine=InnoDB"));
        m_server.ExecSQL(QStringLiteral("insert into w values (1, 'abc', 1, null)"));
        m_ds.SetServer(&m_server);
        m_ds.SetTableName(QStringLiteral("w"));
        m_ds.SetSQL(QStringLiteral("select * from w order by id"));
        m_ds.Open();
    }
    QString stored(const QString& expression)
    {
        TMySQLDataset check;
        check.SetServer(&m_server);
        check.SetSQL(QStringLiteral("select %1 from w order by id").arg(expression));
        check.Open();
        QStringList values;
        for (; !check.Eof(); check.Next())
            values << check.Fields(0)->AsString();
        return values.join(u'|');
    }
    QStringList takeLines() { return std::exchange(m_ui.lines, {}); }

    testsupport::ScriptedUi m_ui;
    testsupport::TestAccess m_access{m_ui};
    TMySQLServer m_server{m_access};
    TMySQLDataset m_ds;
};

const QString kTold = QStringLiteral("warning\tInformation\t");

} // namespace

TEST_F(UserWriteTest, AnEditAnInsertAndBoundBytesTellWhatTheServerChanged)
{
    m_ds.Edit();
    m_ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("ABCDEFG"));
    m_ds.Post();
    EXPECT_EQ(takeLines(),
              QStringList{kTold
                          + QStringLiteral("The server changed a value as it stored it. The first warning: "
                                           "1265 - Data truncated for column 'v' at row 1")});

    m_ds.Append();
    m_ds.FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("2"));
    m_ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("WXYZ"));
    m_ds.FieldByName(QStringLiteral("n"))->SetAsString(QStringLiteral("300"));
    m_ds.Post();
    EXPECT_EQ(takeLines(),
              QStringList{kTold
                          + QStringLiteral("The server changed 2 values as it stored them. The first "
                                           "warning: 1265 - Data truncated for column 'v' at row 1")});
    EXPECT_EQ(stored(QStringLiteral("concat(v, ':', n)")), QStringLiteral("ABC:1|WXY:127"));

    // Bytes past the packet's size for a text go bound, and are read the same way.
    m_ds.Edit();
    m_ds.FieldByName(QStringLiteral("b"))->SetValue(QByteArray(70000, 'x'));
    m_ds.Post();
    EXPECT_EQ(takeLines(),
              QStringList{kTold
                          + QStringLiteral("The server changed a value as it stored it. The first warning: "
                                           "1265 - Data truncated for column 'b' at row 1")});
    EXPECT_EQ(stored(QStringLiteral("coalesce(length(b), 0)")), QStringLiteral("0|65535"));

    // What the server takes as it is is told nothing.
    m_ds.Edit();
    m_ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("ok"));
    m_ds.Post();
    m_ds.Delete();
    EXPECT_EQ(takeLines(), QStringList());
}

TEST_F(UserWriteTest, AStatementOfTheConnectionCountsEveryChangedValue)
{
    m_server.ExecSQL(QStringLiteral("insert into w (id, n) values (2, 2), (3, 3)"));
    const WriteOutcome outcome = m_server.ExecWrite(QStringLiteral("update w set n = n * 1000 where id > 1"));
    EXPECT_EQ(outcome.affectedRows, 2u);
    EXPECT_EQ(outcome.changes.count, 2u);
    EXPECT_TRUE(outcome.changes.first.startsWith(QStringLiteral("1264 - Out of range value for column 'n'")))
        << qPrintable(outcome.changes.first);
    // The info is the write's, not that of the reading of its warnings.
    EXPECT_TRUE(outcome.info.startsWith("Rows matched: 2")) << outcome.info.constData();
    EXPECT_FALSE(m_server.ExecWrite(QStringLiteral("update w set n = 5")).changes.any());
}

// A statement run as a dataset's SQL that gives no rows keeps the warnings it left,
// which its window then tells; one with rows, or none, leaves nothing.
TEST_F(UserWriteTest, AStatementWithoutRowsKeepsItsWarnings)
{
    TMySQLDataset typed;
    typed.SetServer(&m_server);
    typed.SetSQL(QStringLiteral("insert into w (id, v) values (2, 'WXYZ'), (3, 'PQRST')"));
    typed.Open();
    EXPECT_EQ(typed.StatementWarnings().count, 2u);
    EXPECT_EQ(typed.StatementWarnings().warningsText(),
              QStringLiteral("The statement left 2 warnings. The first: 1265 - Data truncated for column 'v' at row 1"));
    typed.Close();
    typed.SetSQL(QStringLiteral("select * from w"));
    typed.Open();
    EXPECT_FALSE(typed.StatementWarnings().any());
    EXPECT_EQ(typed.StatementWarningsText(), QString());
    typed.Close();

    // A script keeps what its statements left up to one that fails, each by its place.
    typed.SetSQL(QStringLiteral("insert into w (id, v) values (4, 'WXYZ'); update w set n = 1000 where id = 4; "
                                "insert into w (id) values (5); insert into w (id) values (4)"));
    EXPECT_TRUE(errorOf([&] { typed.Open(); }).contains(QStringLiteral("Duplicate entry '4'")));
    EXPECT_EQ(typed.StatementWarningsText(),
              QStringLiteral("Statement 1 of 4 left a warning. The first: 1265 - Data truncated for column 'v' at row 1\n"
                             "Statement 2 of 4 left a warning. The first: 1264 - Out of range value for column 'n' at "
                             "row 1"));
}

// Every statement's warnings are kept by its place, whatever it gives back: rows of
// its own (RETURNING, a SELECT, a procedure's) or none, and one warned statement
// among several is named by its place, not by how many warned.
TEST_F(UserWriteTest, EveryStatementsWarningsAreKeptByItsPlaceWhateverItGivesBack)
{
    const QString cut = QStringLiteral("left a warning. The first: 1265 - Data truncated for column 'v' at row 1");
    struct Case {
        const char* script;
        QString told;
    } const cases[] = {
        {"insert into w (id, v) values (5, repeat('x', 50)) returning id, v", QStringLiteral("The statement ") + cut},
        {"insert into w (id) values (6); insert into w (id, v) values (7, 'WXYZ') returning id; select 1",
         QStringLiteral("Statement 2 of 3 ") + cut},
        {"insert into w (id, v) values (8, 'WXYZ') returning id; insert into w (id, v) values (9, 'ok')",
         QStringLiteral("Statement 1 of 2 ") + cut},
        {"select id from w; update w set v = 'PQRST' where id = 1; select 2", QStringLiteral("Statement 2 of 3 ") + cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TMySQLDataset typed;
        typed.SetServer(&m_server);
        typed.SetSQL(QString::fromLatin1(c.script));
        typed.Open();
        EXPECT_EQ(typed.StatementWarningsText(), c.told);
    }
    EXPECT_EQ(stored(QStringLiteral("length(v)")), QStringLiteral("3|3||3|3|2"));
}

// A procedure whose later result fails (a SIGNAL after its first rows, or a failure
// among a second result's rows) fails, run by the connection or as a dataset's
// script, and the connection takes the next statement.
TEST_F(UserWriteTest, ACallWhoseLaterResultFailsIsAnError)
{
    struct Case {
        const char* body;
        const char* error;
    } const cases[] = {
        {"select id from w; signal sqlstate '45000' set message_text = 'late failure';", "late failure"},
        {"select id from w; select if(seq < 3, seq, (select seq from seq_1_to_2)) from seq_1_to_5;",
         "Subquery returns more than 1 row"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const QString procedure = QStringLiteral("late_failure_%1").arg(++number);
        m_server.ExecSQL(QStringLiteral("create procedure %1() begin %2 end").arg(procedure, QString::fromLatin1(c.body)));
        const QString call = QStringLiteral("call %1()").arg(procedure);
        const QString byConnection = errorOf([&] { m_server.ExecSQL(call); });
        EXPECT_TRUE(byConnection.contains(QLatin1String(c.error))) << byConnection.toStdString();
        for (const QString& script : {call, call + QStringLiteral("; select 1")}) {
            TMySQLDataset typed;
            typed.SetServer(&m_server);
            typed.SetSQL(script);
            const QString byDataset = errorOf([&] { typed.Open(); });
            EXPECT_TRUE(byDataset.contains(QLatin1String(c.error))) << script.toStdString() << ": " << byDataset.toStdString();
        }
        EXPECT_NO_THROW(m_server.ExecSQL(QStringLiteral("select 1")));
    }
}

// A procedure's warnings come with its status, after its rows: counted before them,
// a CALL would seem to have left none, run by the connection or as a dataset's script.
TEST_F(UserWriteTest, ACallsWarningsAreCountedAfterItsRows)
{
    m_server.ExecSQL(QStringLiteral("create procedure rows_then_cut(k int) begin select id from w; "
                                    "insert into w (id, v) values (k, 'WXYZ'); end"));
    const WriteOutcome outcome = m_server.ExecWrite(QStringLiteral("call rows_then_cut(20)"));
    EXPECT_EQ(outcome.changes.count, 1u);
    EXPECT_EQ(outcome.changes.first, QStringLiteral("1265 - Data truncated for column 'v' at row 1"));
    TMySQLDataset typed;
    typed.SetServer(&m_server);
    typed.SetSQL(QStringLiteral("call rows_then_cut(21); select 1"));
    typed.Open();
    EXPECT_EQ(typed.StatementWarningsText(),
              QStringLiteral("Statement 1 of 2 left a warning. The first: 1265 - Data truncated for column 'v' at row 1"));
}
