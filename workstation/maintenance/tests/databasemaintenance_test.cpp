/*
 * Exercises the database upkeep functions against a temporary database: the clear group's label
 * and button for old rows, deleting those rows, finding and running update files from a folder,
 * and checking and repairing tables. SetUpDatabase makes the payments and tlg tables and the
 * temporary folder, then points the connection at the test database. All queries go through
 * m_query, which is bound to m_connection, and update files are written into m_folder.
 */
#include "workstation/maintenance/databasemaintenance.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include "testsupport/tempdatabasetest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

class DatabaseMaintenanceTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        ASSERT_TRUE(exec("create table payments (id int, pay_dt datetime) engine=InnoDB"));
        ASSERT_TRUE(exec("create table tlg (id int, datetime datetime) engine=InnoDB"));
        ASSERT_TRUE(m_folder.isValid());
        // Done last, once the tables exist, so m_query, bound to m_connection, runs against the
        // test's own database.
        workstation::test::pointAtPrivateDb(m_connection, db(), databaseName());
    }

    // Expects the query to succeed, printing the database error if not, and returns the first
    // column of the current row as an int.
    int count(const QString& sql)
    {
        EXPECT_EQ(0, DbExecSQL(&m_query, sql, 1, 0)) << DbLastError(&m_query).toStdString();
        return m_query.value(0).toInt();
    }

    // Creates or overwrites the named file in the temporary folder; it is closed when the QFile
    // leaves scope.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_folder;
    DbConnection m_connection;
    DbQuery m_query{&m_connection};
};

} // namespace

TEST_F(DatabaseMaintenanceTest, NoOldRowsGivesZeroAndADisabledButton)
{
    // A row seven months old is not yet old enough, so the count is 0 and the button stays off.
    ASSERT_TRUE(exec("insert into payments values (1, now() - interval 7 month)"));
    ClearGroupState state;
    ASSERT_TRUE(FillClearGroup(m_query, ClearTable::Payments, state));
    EXPECT_EQ(QString("Записей для удаления 0"), state.label);
    EXPECT_FALSE(state.enabled);
}

TEST_F(DatabaseMaintenanceTest, ClearingRemovesOnlyTheOldRows)
{
    // Only the two 2020 rows are old. The label gives their count and the first and last dates as
    // dd.MM.yyyy. After clearing, one row is left, and its id is 3.
    ASSERT_TRUE(exec("insert into tlg values (1, '2020-01-02 10:00:00'), (2, '2020-02-03 11:00:00'),"
                     " (3, now() - interval 7 month)"));
    ClearGroupState state;
    ASSERT_TRUE(FillClearGroup(m_query, ClearTable::Telegrams, state));
    EXPECT_EQ(QString("Записей для удаления 2, c 02.01.2020 по 03.02.2020"), state.label);
    EXPECT_TRUE(state.enabled);
    EXPECT_TRUE(ClearOldRows(m_query, ClearTable::Telegrams).ok());
    EXPECT_EQ(1, count("select count(*) from tlg"));
    EXPECT_EQ(3, count("select id from tlg"));
}

// The old rows are found on the date's index: counting them steps over the young
// rows of a big table no more than deleting them does.
TEST_F(DatabaseMaintenanceTest, OldRowsAreARangeOfTheDatesIndex)
{
    // Each table gets a date index, 5000 young rows one minute apart, and a single old row with id
    // 0.
    for (const char* sql :
         {"alter table payments add key pay_dt (pay_dt)", "alter table tlg add key datetime (datetime)",
          "insert into payments select seq, now() - interval seq minute from seq_1_to_5000",
          "insert into tlg select seq, now() - interval seq minute from seq_1_to_5000",
          "insert into payments values (0, '2020-01-02 10:00:00')", "insert into tlg values (0, '2020-01-02 10:00:00')"})
        ASSERT_TRUE(exec(sql));
    // Sums every Handler_read counter of the session; the change across a call is the number of
    // rows the server stepped over.
    const auto rowsRead = [this] {
        qint64 read = 0;
        EXPECT_EQ(0, DbExecSQL(&m_query, "show session status like 'Handler_read%'", 1, 0));
        for (m_query.first(); !m_query.eof(); m_query.next())
            read += m_query.value(1).toLongLong();
        return read;
    };
    for (const ClearTable table : {ClearTable::Payments, ClearTable::Telegrams}) {
        const qint64 before = rowsRead();
        ClearGroupState state;
        ASSERT_TRUE(FillClearGroup(m_query, table, state));
        EXPECT_EQ(QString("Записей для удаления 1, c 02.01.2020 по 02.01.2020"), state.label);
        // 100 lies far below the 5000 young rows, so a count that scanned them instead of seeking
        // the index range would fail here.
        EXPECT_LE(rowsRead() - before, 100);
    }
}

TEST_F(DatabaseMaintenanceTest, UpdateFilesFoundInAnyCaseWithoutDotNamesFoldersOrLinks)
{
    // Of these only a.SQL and b.sql count. The dot name, the .txt file, the folder named dir.sql
    // and the link are all left out. The result is sorted because the order it comes in is not
    // checked.
    writeFile("a.SQL", "select 1");
    writeFile("b.sql", "select 1");
    writeFile(".hidden.sql", "select 1");
    writeFile("c.txt", "select 1");
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("dir.sql"));
    ASSERT_TRUE(QFile::link(m_folder.filePath("a.SQL"), m_folder.filePath("link.SQL")));
    QStringList found = FindUpdateFiles(m_folder.path());
    found.sort();
    EXPECT_EQ(QStringList({"a.SQL", "b.sql"}), found);
}

TEST_F(DatabaseMaintenanceTest, FailedFileNamedOthersRunEmptyKeptConnectionBackInMain)
{
    // A second database lets 2.SQL switch the connection away with use.
    const QByteArray other = databaseName().toUtf8() + "_other";
    ASSERT_TRUE(exec("create database if not exists `" + other + "`"));
    writeFile("1.sql", "insert into no_such_table values (1)");
    writeFile("2.SQL", "insert into payments values (7, now());use `" + other + "`;");
    writeFile("3.sql", "");
    // 1.sql fails, 2.SQL runs and ends in the other database, and 3.sql is empty. Only the failed
    // file is named in the errors. Only the file that ran is deleted. Afterwards the connection is
    // back in the main database.
    const QString errors = RunUpdateFiles(m_query, m_folder.path(), {"1.sql", "2.SQL", "3.sql"}, databaseName());
    exec("drop database `" + other + "`");
    EXPECT_EQ(QString("Ошибка выполнения запроса из файла обновления БД '1.sql'"), errors);
    EXPECT_TRUE(QFile::exists(m_folder.filePath("1.sql")));
    EXPECT_FALSE(QFile::exists(m_folder.filePath("2.SQL")));
    EXPECT_TRUE(QFile::exists(m_folder.filePath("3.sql")));
    EXPECT_EQ(1, count("select count(*) from payments where id = 7"));
    EXPECT_EQ(0, DbExecSQL(&m_query, "select database()", 1, 0));
    EXPECT_EQ(databaseName(), m_query.value(0));
}

TEST_F(DatabaseMaintenanceTest, CheckAndRepairQuoteNamesAndLeaveStatusRowsAlone)
{
    // The space in the table name needs quoting. Dropping gone breaks the view, so the check
    // reports something other than a status for it.
    ASSERT_TRUE(exec("create table `odd name` (id int) engine=MyISAM"));
    ASSERT_TRUE(exec("create table gone (id int)"));
    ASSERT_TRUE(exec("create view `broken` as select id from gone"));
    ASSERT_TRUE(exec("drop table gone"));
    DbQuery show(&m_connection);
    DbQuery checkRepair(&m_connection);
    TableCheck check(show, checkRepair);
    check.Repair(); // before any check: no rows, nothing to do
    EXPECT_TRUE(check.Rows().empty());
    check.Check();
    ASSERT_EQ(4u, check.Rows().size());
    const TableCheckRow& broken = check.Rows()[0];
    EXPECT_EQ(QString("broken"), broken.table);
    EXPECT_NE(QString("status"), broken.msgType);
    const TableCheckRow& odd = check.Rows()[1];
    EXPECT_EQ(QString("odd name"), odd.table);
    EXPECT_EQ(QString("check"), odd.op);
    EXPECT_EQ(QString("status"), odd.msgType);
    // The broken view, checked without a status, is repaired, so its op becomes repair; the odd
    // name table kept its status and stays a check.
    check.Repair(); // rows ending with a status are left alone, the others repaired
    EXPECT_EQ(QString("check"), check.Rows()[1].op);
    EXPECT_EQ(QString("repair"), check.Rows()[0].op);
}
