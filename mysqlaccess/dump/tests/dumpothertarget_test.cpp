// A copy onto a server configured otherwise than the source's, and a script loaded
// in a session so configured: what arrives is what the source made, or the copy
// refuses before it sends anything. The second server folds table names, makes
// TIMESTAMP defaults of its own, takes latin1 for a database made without a
// character set, is not strict and is three hours east.
#include "dumpfixture.h"

#include "testsupport/secondserver.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;
using mysqlaccess::test::logEntries;

namespace {

// What a TIMESTAMP column, a function's parameter, a procedure's and a trigger's
// variables declared without a character set mean depends on where they are made.
class DumpToOtherTarget : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        run({QStringLiteral("create table stamped (id int primary key, cl_timestamp timestamp not null, note varchar(10))"),
             QStringLiteral("insert into stamped values (1, '2026-01-02 03:04:05', 'a'), (2, '2038-01-19 03:14:07', 'b')"),
             QStringLiteral("create function echo_name(s varchar(20)) returns varchar(20) deterministic return s"),
             QStringLiteral("create procedure greet(out g varchar(20)) begin declare w varchar(20) default 'Привет'; "
                            "set g = w; end"),
             QStringLiteral("create trigger stamped_bi before insert on stamped for each row begin declare n varchar(5) "
                            "default 'Ж'; set new.note = concat(new.note, n); end")});
    }

    // A second server configured as an operator's other server may be.
    static void configureOtherwise(const testsupport::SecondServer& second)
    {
        ASSERT_TRUE(second.started()) << "second server on port " << second.db().port;
        ASSERT_TRUE(second.db().admin().execScript("set global explicit_defaults_for_timestamp = 0, character_set_server = latin1, "
                                           "collation_server = latin1_swedish_ci, sql_mode = 'NO_ENGINE_SUBSTITUTION';\n"));
    }

    // Every definition as the server shows it, byte for byte, the database's own
    // collation for each stored program, the rows' bytes and checksum.
    QList<QByteArray> snapshot(const QString& database, unsigned port = 0)
    {
        QList<QByteArray> out;
        out << rawValue(QStringLiteral("show create table stamped"), database, 1, port);
        for (const char* object : {"function echo_name", "procedure greet", "trigger stamped_bi"}) {
            const QString sql = QStringLiteral("show create ") + QLatin1String(object);
            out << rawValue(sql, database, 2, port) << rawValue(sql, database, 5, port);
        }
        out << rawValue(
            QStringLiteral("select group_concat(id, ':', unix_timestamp(cl_timestamp), ':', hex(note) order by id) from stamped"),
            database, 0, port);
        out << rawValue(QStringLiteral("checksum table stamped"), database, 1, port);
        return out;
    }

    // What the objects do where they arrived: text beyond latin1 goes through the
    // function and the trigger, and an UPDATE leaves the TIMESTAMP as it was.
    void expectWorking(const QString& database, unsigned port = 0)
    {
        EXPECT_EQ(rawValue(QStringLiteral("select echo_name('Привет')"), database, 0, port), QByteArray("Привет"));
        EXPECT_EQ(rawValue(QStringLiteral("insert into stamped values (3, '2026-01-01 00:00:00', 'x')"), database, 0, port),
                  QByteArray());
        EXPECT_EQ(rawValue(QStringLiteral("select note from stamped where id = 3"), database, 0, port), QByteArray("xЖ"));
        EXPECT_EQ(rawValue(QStringLiteral("select concat(echo_name('x'), '|', (select DEFAULT_COLLATION_NAME from "
                                          "information_schema.SCHEMATA where SCHEMA_NAME = database()))"),
                           database, 0, port),
                  QByteArray("x|latin1_swedish_ci"))
            << "the target database keeps its own default";
        EXPECT_EQ(rawValue(QStringLiteral("update stamped set note = 'c' where id = 1"), database, 0, port), QByteArray());
        EXPECT_EQ(rawValue(QStringLiteral("select unix_timestamp(cl_timestamp) from stamped where id = 1"), database, 0, port),
                  rawValue(QStringLiteral("select unix_timestamp(cl_timestamp) from stamped where id = 1"), databaseName(), 0));
    }
};

} // namespace

// The script carries its own TIMESTAMP rule and each program's database collation:
// reloaded in a session whose server makes TIMESTAMP defaults of its own, into a
// latin1 database, and copied onto a second server so configured.
TEST_F(DumpToOtherTarget, TimestampsAndStoredProgramsArriveAsTheSourceMadeThem)
{
    const QList<QByteArray> source = snapshot(databaseName());
    ASSERT_TRUE(source.first().contains("`cl_timestamp` timestamp NOT NULL,")) << source.first().toStdString();
    ASSERT_EQ(source.at(2), QByteArray("utf8mb4_general_ci"));
    const TMySQLDumpTrgOptions options = allOptions() | optionBit(toLogToFile);
    {
        SCOPED_TRACE("script");
        testsupport::TempDatabase fresh(db(), QStringLiteral("dumplatin1"));
        run({QStringLiteral("alter database `%1` character set latin1").arg(fresh.name())});
        auto dump = makeDump(options | optionBit(toDumpToFile), {QStringLiteral("stamped")});
        dump->TargetDatabase = fresh.name();
        ASSERT_TRUE(dump->Execute(false));
        EXPECT_EQ(
            loadWithClient(script(), {}, {QStringLiteral("--init-command=set session explicit_defaults_for_timestamp = 0")}),
            QString());
        EXPECT_EQ(snapshot(fresh.name()), source);
        expectWorking(fresh.name());
    }
    {
        SCOPED_TRACE("copy");
        testsupport::SecondServer second(db(), QStringLiteral("+03:00"), 1);
        configureOtherwise(second);
        ASSERT_TRUE(second.db().execScript("create database othertarget;\n"));
        auto dump = makeDump(options | optionBit(toDumpToServer), {QStringLiteral("stamped")});
        dump->Target().SetPort(quint16(second.db().port));
        dump->Target().SetDatabaseName(QStringLiteral("othertarget"));
        dump->TargetDatabase = QStringLiteral("othertarget");
        ASSERT_TRUE(dump->Execute(false)) << m_folder.read(QStringLiteral("dump.log")).toStdString();
        EXPECT_EQ(snapshot(QStringLiteral("othertarget"), second.db().port), source);
        expectWorking(QStringLiteral("othertarget"), second.db().port);
    }
}

// Two tables (a view is a table by name) or two triggers whose names differ in
// case alone are one on a server that folds names: the copy names them and sends
// nothing.
TEST_F(DumpToOtherTarget, NamesThatFoldAlikeAreRefusedBeforeAnythingIsSent)
{
    run({QStringLiteral("create table Accounts (id int primary key)"), QStringLiteral("insert into Accounts values (1), (2)"),
         QStringLiteral("create table accounts (id int primary key)"),
         QStringLiteral("insert into accounts values (1), (2), (3)"),
         QStringLiteral("create trigger Audit before insert on Accounts for each row set new.id = new.id"),
         QStringLiteral("create trigger audit before insert on accounts for each row set new.id = new.id"),
         QStringLiteral("create table totals (n int)"),
         QStringLiteral("create view Totals as select count(*) as n from accounts")});
    testsupport::SecondServer second(db(), QStringLiteral("+03:00"), 1);
    configureOtherwise(second);
    ASSERT_TRUE(second.db().execScript("create database folded;\n"));
    auto dump = makeDump(allOptions() | optionBit(toDumpToServer) | optionBit(toLogToFile),
                         {QStringLiteral("Accounts"), QStringLiteral("accounts"), QStringLiteral("stamped"),
                          QStringLiteral("totals"), QStringLiteral("Totals")});
    dump->Target().SetPort(quint16(second.db().port));
    dump->Target().SetDatabaseName(QStringLiteral("folded"));
    dump->TargetDatabase = QStringLiteral("folded");
    const std::string expected = "The target server folds names to lower case (lower_case_table_names = 1): the tables "
                                 "Accounts and accounts, the tables Totals and totals, the triggers Audit and audit of the copy "
                                 "would each be one there. "
                                 "Nothing was copied.";
    try {
        std::ignore = dump->Execute(false);
        ADD_FAILURE() << "the copy succeeded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message().toStdString(), expected);
    }
    EXPECT_EQ(rawValue(QStringLiteral("select count(*) from information_schema.TABLES where TABLE_SCHEMA = 'folded'"),
                       QStringLiteral("folded"), 0, second.db().port),
              QByteArray("0"));
    const QStringList log = logEntries(m_folder.read(QStringLiteral("dump.log")));
    EXPECT_EQ(log.last().toStdString(), "ER -> Dump failed. With message: " + expected);
}
