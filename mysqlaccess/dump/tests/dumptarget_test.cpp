// A copy into a target that already holds things: it replaces only what it
// replaces by the same table, names what the target server changed on the way,
// and names the objects that arrive under another owner.
#include "dumpfixture.h"
#include "testsupport/secondserver.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <optional>
#include <tuple>

#include <gtest/gtest.h>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;
using mysqlaccess::test::logEntries;

namespace {

class DumpIntoTarget : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        run({QStringLiteral("create table a (id int primary key, v varchar(10))"),
             QStringLiteral("insert into a values (1, 'x')"),
             QStringLiteral("create trigger a_bi before insert on a for each row set new.v = upper(new.v)")});
        m_target.emplace(db(), QStringLiteral("dumpintotarget"));
    }

    std::unique_ptr<TMySQLDump> copy(TMySQLDumpTrgOptions options, const QStringList& tables = {QStringLiteral("a")})
    {
        auto dump = makeDump(options | optionBit(toDumpToServer) | optionBit(toLogToFile), tables);
        dump->Target().SetDatabaseName(m_target->name());
        dump->TargetDatabase = m_target->name();
        return dump;
    }

    void runOnTarget(const QByteArray& script) { ASSERT_TRUE(db().execScript(script, m_target->name().toUtf8())); }

    // The target's triggers as "name table".
    QStringList targetTriggers()
    {
        return query(QStringLiteral("select TRIGGER_NAME, EVENT_OBJECT_TABLE from information_schema.TRIGGERS where "
                                    "TRIGGER_SCHEMA = database() order by 1, 2"),
                     m_target->name());
    }

    // The run's failure message; empty when it succeeded.
    static std::string failureOf(TMySQLDump& dump)
    {
        try {
            std::ignore = dump.Execute(false);
        } catch (const Exception& e) {
            return e.message().toStdString();
        }
        return {};
    }

    std::optional<testsupport::TempDatabase> m_target;
};

} // namespace

// The target holds a trigger of the copy's trigger's name: on another table it is
// the target's own, kept, and the copy refuses before it sends anything, naming
// it; on the copied table it goes with that table, replaced.
TEST_F(DumpIntoTarget, ATriggerOfTheSameNameOnAnotherTableIsKeptAndNamed)
{
    runOnTarget("create table other (n int);\n"
                "create trigger a_bi before insert on other for each row set new.n = new.n + 1;\n");
    auto refused = copy(optionBit(toCreateTables) | optionBit(toDropTables) | optionBit(toCreateRecords));
    EXPECT_EQ(failureOf(*refused),
              "The target database " + m_target->name().toStdString()
                  + " holds triggers named as the copy's of other tables: a_bi of the table other (the copy's is of a). "
                    "Nothing was copied.");
    EXPECT_EQ(targetTriggers(), QStringList{QStringLiteral("a_bi\tother")});
    EXPECT_EQ(query(QStringLiteral("show tables"), m_target->name()), QStringList{QStringLiteral("other")});
    EXPECT_TRUE(logEntries(m_folder.read(QStringLiteral("dump.log"))).last().startsWith(QStringLiteral("ER -> Dump failed.")));

    // The same name on the table the copy replaces is no clash.
    runOnTarget("drop trigger a_bi;\n"
                "create table a (id int primary key, v varchar(10));\n"
                "create trigger a_bi before insert on a for each row set new.v = 'old';\n");
    auto replacing = copy(optionBit(toCreateTables) | optionBit(toDropTables) | optionBit(toCreateRecords));
    EXPECT_EQ(failureOf(*replacing), "");
    EXPECT_EQ(targetTriggers(), QStringList{QStringLiteral("a_bi\ta")});
    runOnTarget("insert into a values (2, 'y');\n");
    EXPECT_EQ(query(QStringLiteral("select v from a order by id"), m_target->name()),
              (QStringList{QStringLiteral("x"), QStringLiteral("Y")}));
}

// The script reloaded by the client: its drop lines take no trigger by its name, so
// the target's trigger of another table stays and the server refuses the clash.
TEST_F(DumpIntoTarget, TheScriptDropsNoTriggerByItsName)
{
    runOnTarget("create table other (n int);\n"
                "create trigger a_bi before insert on other for each row set new.n = new.n + 1;\n");
    auto dump
        = makeDump(optionBit(toCreateTables) | optionBit(toDropTables) | optionBit(toCreateRecords) | optionBit(toDumpToFile),
                   {QStringLiteral("a")});
    dump->TargetDatabase = m_target->name();
    ASSERT_TRUE(dump->Execute(false));
    EXPECT_TRUE(loadWithClient(script()).contains(QLatin1String("1359"))) << "the server's refusal of the clash";
    EXPECT_EQ(targetTriggers(), QStringList{QStringLiteral("a_bi\tother")});
    EXPECT_FALSE(m_folder.read(QStringLiteral("dump.sql")).contains("drop trigger"));
}

// Rows copied into the target's own narrower table: the script's session is not
// strict (everything the source holds must load), so the server cuts "abcdefghijkl"
// to its VARCHAR(4) and turns "Томск" into question marks in its latin1 column,
// saying so only in the statement's warnings. The run counts them, names the
// statement in the log and ends as no success; values that fit leave no word, and
// neither do the notes of drops of tables that are not there.
TEST_F(DumpIntoTarget, ValuesTheTargetChangedAreToldAndTheRunIsNoSuccess)
{
    run({QStringLiteral("create table t (name varchar(12), city varchar(10))"),
         QString::fromUtf8("insert into t values ('abcdefghijkl', 'Томск')")});
    runOnTarget("create table t (name varchar(4), city varchar(10) character set latin1);\n");
    auto dataOnly = copy(optionBit(toCreateRecords), {QStringLiteral("t")});
    QStringList progress;
    dataOnly->OnProgress = [&](const QString& text, qint64, qint64) { progress << text; };
    const std::string told
        = "Dump completed, but the target server changed 2 values as they were stored, in 1 statement (the first: 1265 - "
          "Data truncated for column 'name' at row 1); see the log.";
    try {
        std::ignore = dataOnly->Execute(false);
        ADD_FAILURE() << "a run whose values the target changed succeeded";
    } catch (const EDumpError& e) {
        EXPECT_EQ(e.ErrorCode, EDumpError::kStatementsIgnored);
        EXPECT_EQ(e.message().toStdString(), told);
    }
    EXPECT_EQ(dataOnly->TargetChanges.count, 2u);
    EXPECT_EQ(progress.last(), QStringLiteral("Finished-With errors"));
    const QStringList log = logEntries(m_folder.read(QStringLiteral("dump.log")));
    EXPECT_EQ(log.last().toStdString(), "ER -> " + told);
    EXPECT_EQ(log.filter(QStringLiteral("ER -> The target server changed 2 values (the first: 1265 - Data truncated for "
                                        "column 'name' at row 1). With statement: insert  into t values"))
                  .size(),
              1)
        << qPrintable(log.join(u'\n'));

    // The same rows into columns that hold them, the tables dropped first (a is not
    // there to drop: a note).
    auto whole = copy(optionBit(toCreateTables) | optionBit(toDropTables) | optionBit(toCreateRecords),
                      {QStringLiteral("a"), QStringLiteral("t")});
    EXPECT_EQ(failureOf(*whole), "");
    EXPECT_EQ(whole->TargetChanges.count, 0u);
    EXPECT_EQ(logEntries(m_folder.read(QStringLiteral("dump.log"))).last().toStdString(), "OK -> Dump completed successfully.");
    EXPECT_EQ(query(QStringLiteral("select name, city from t"), m_target->name()),
              QStringList{QString::fromUtf8("abcdefghijkl\tТомск")});
}

// A statement may leave more warnings than the server keeps to list (its session's
// max_error_count, which a trigger on the target lowers here while the rows go in):
// those past the kept ones are counted too, each one.
TEST_F(DumpIntoTarget, WarningsPastThoseTheServerKeepsAreCountedEachOne)
{
    run({QStringLiteral("create table many (v varchar(2))"),
         QStringLiteral("insert into many values ('ab'), ('ab'), ('ab'), ('ab'), ('ab')")});
    runOnTarget("create table many (v varchar(1));\n"
                "create trigger keep_two before insert on many for each row set @@session.max_error_count = 2;\n");
    auto dataOnly = copy(optionBit(toCreateRecords) | optionBit(toExtendedInsert), {QStringLiteral("many")});
    EXPECT_NE(failureOf(*dataOnly), "");
    EXPECT_EQ(dataOnly->ChangedStatements, 1);
    EXPECT_EQ(dataOnly->TargetChanges.count, 5u);
    EXPECT_EQ(dataOnly->TargetChanges.first, QStringLiteral("1265 - Data truncated for column 'v' at row 1"));
}

// An ENUM's error value '' loads as it was, yet always with a warning: that one is
// no change, while a member the target's ENUM lacks is, in one statement or in a
// statement per row.
TEST_F(DumpIntoTarget, AnEnumsErrorValueIsNoChangeButAMissingMemberIs)
{
    run({QStringLiteral("create table e (id int, k enum('foo','bar'))"),
         QStringLiteral("set statement sql_mode = '' for insert into e values (1, 'x'), (2, 'bar'), (3, 'foo'), (4, 'y')")});
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended" : "a statement per row");
        const TMySQLDumpTrgOptions rows = optionBit(toCreateRecords) | (extended ? optionBit(toExtendedInsert) : 0);
        runOnTarget("drop table if exists e;\ncreate table e (id int, k enum('foo','bar'));\n");
        auto same = copy(rows, {QStringLiteral("e")});
        EXPECT_EQ(failureOf(*same), "");
        runOnTarget("drop table e;\ncreate table e (id int, k enum('foo'));\n");
        auto narrower = copy(rows, {QStringLiteral("e")});
        // The first told is the change ('bar', the second row), not the error value's allowed warning.
        EXPECT_EQ(failureOf(*narrower),
                  std::string("Dump completed, but the target server changed a value as it was stored, in 1 statement (the "
                              "first: 1265 - Data truncated for column 'k' at row ")
                      + (extended ? "2" : "1") + "); see the log.");
        EXPECT_EQ(narrower->TargetChanges.count, 1u);
    }
}

// Objects of the application's account ("bacula", who loads nothing) come out of
// every copy owned by the loading account, those of SQL SECURITY DEFINER running
// with its rights: the script's format keeps no definer, so the log names each
// and its last line counts them. A copy made as the definer's own account keeps
// the owner and says nothing of those objects.
TEST_F(DumpIntoTarget, ObjectsThatLoseTheirDefinerAreNamedAndCounted)
{
    ASSERT_TRUE(
        db().admin().execScript("create definer = bacula@'%' sql security definer view v_def as select 1 as one;\n"
                                "create definer = bacula@'%' sql security invoker view v_inv as select 1 as one;\n"
                                "create definer = bacula@'%' procedure p_def() select 1;\n"
                                "create definer = bacula@'%' function f_inv() returns int sql security invoker return 1;\n"
                                "create definer = bacula@'%' event e_def on schedule every 1 day disable do select 1;\n",
                                databaseName().toUtf8()));
    ASSERT_TRUE(exec("create procedure p_own() select 1"));
    const QString loader = query(QStringLiteral("select current_user()")).value(0);
    ASSERT_FALSE(loader.isEmpty());
    const QStringList tables = {QStringLiteral("a"), QStringLiteral("v_def"), QStringLiteral("v_inv")};
    struct Case {
        bool copy;
        std::string lastLine;
        qsizetype named;
        std::string viewLine;
    };
    const Case cases[] = {
        // The trigger a_bi and p_own are the loader's own: a script does not know who loads it.
        {false,
         "OK -> Dump completed successfully. Definers left out: 7 objects will be owned by the account that loads the "
         "script, 5 running with its rights.",
         7,
         "OK -> Definer left out: view v_def of bacula@%: will be owned by the account that loads the script, running "
         "with its rights"},
        {true,
         "OK -> Dump completed successfully. Definers left out: 5 objects now owned by " + loader.toStdString()
             + " on the target server, 3 running with its rights.",
         5,
         "OK -> Definer left out: view v_def of bacula@%: now owned by " + loader.toStdString()
             + " on the target server, running with its rights"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy ? "copy" : "script");
        auto dump = makeDump(optionBit(toCreateTables) | optionBit(toDropTables) | optionBit(toCreateRecords)
                                 | optionBit(c.copy ? toDumpToServer : toDumpToFile) | optionBit(toLogToFile),
                             tables);
        dump->Target().SetDatabaseName(m_target->name());
        dump->TargetDatabase = m_target->name();
        EXPECT_EQ(failureOf(*dump), "");
        const QStringList log = logEntries(m_folder.read(QStringLiteral("dump.log")));
        EXPECT_EQ(log.last().toStdString(), c.lastLine);
        EXPECT_EQ(log.filter(QStringLiteral("Definer left out: ")).size(), c.named) << qPrintable(log.join(u'\n'));
        EXPECT_TRUE(log.contains(QString::fromStdString(c.viewLine))) << qPrintable(log.join(u'\n'));
        EXPECT_TRUE(log.contains(QStringLiteral("OK -> Definer left out: view v_inv of bacula@%: ")
                                 + (c.copy ? QStringLiteral("now owned by %1 on the target server").arg(loader)
                                           : QStringLiteral("will be owned by the account that loads the script"))
                                 + QStringLiteral(" (SQL SECURITY INVOKER)")))
            << qPrintable(log.join(u'\n'));
    }
    // What the last line told: the copy's view belongs to the loader now.
    EXPECT_EQ(query(QStringLiteral("select DEFINER from information_schema.VIEWS where TABLE_SCHEMA = database() and "
                                   "TABLE_NAME = 'v_def'"),
                    m_target->name()),
              QStringList{loader});
}

// Rows copied into the target's own table whose columns change them in ways the
// server tells as a note (a decimal rounded, a time of day dropped, trailing spaces cut) or only through a
// column that holds an ENUM's error value as a plain text: each run changed a value
// the source holds, so none may end as a success.
TEST_F(DumpIntoTarget, EveryValueTheTargetChangedEndsTheRunAsNoSuccess)
{
    struct Case {
        const char* name;
        const char* source; // the source's table c, and its rows
        const char* rows;
        const char* target; // the target's own table c
    };
    const Case cases[] = {
        {"a decimal rounded", "create table c (d decimal(10,4))", "insert into c values (1.5555)",
         "create table c (d decimal(10,2));\n"},
        {"a time of day dropped", "create table c (t datetime)", "insert into c values ('2020-01-02 10:11:12')",
         "create table c (t date);\n"},
        {"trailing spaces cut", "create table c (s varchar(10))", "insert into c values ('ab      ')",
         "create table c (s varchar(3));\n"},
        {"a text cut beside an ENUM's error value", "create table c (s varchar(10), e enum('a','b'))",
         "set statement sql_mode = '' for insert into c values ('abcdefgh', 'x')",
         "create table c (s varchar(3), e varchar(5));\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run({QStringLiteral("drop table if exists c"), QString::fromUtf8(c.source), QString::fromUtf8(c.rows)});
        runOnTarget(QByteArray("drop table if exists c;\n") + c.target);
        auto dataOnly = copy(optionBit(toCreateRecords) | optionBit(toExtendedInsert), {QStringLiteral("c")});
        const std::string failure = failureOf(*dataOnly);
        EXPECT_NE(failure, "") << "the source holds " << query(QStringLiteral("select * from c")).join(u' ').toStdString()
                               << ", the target now "
                               << query(QStringLiteral("select * from c"), m_target->name()).join(u' ').toStdString();
        EXPECT_GT(dataOnly->TargetChanges.count, 0u);
        EXPECT_NE(logEntries(m_folder.read(QStringLiteral("dump.log"))).last().toStdString(),
                  "OK -> Dump completed successfully.");
    }
}

// A copy's account that may make triggers on the copied table alone sees no trigger
// of the target's other tables: the clash with one of them must still stop the copy
// before it replaces anything, not after the table's rows are gone.
TEST_F(DumpIntoTarget, ATriggerClashTheCopysAccountCannotSeeStillSendsNothing)
{
    runOnTarget("create table other (n int);\n"
                "create trigger a_bi before insert on other for each row set new.n = new.n + 1;\n"
                "create table a (id int primary key, v varchar(10));\n"
                "insert into a values (5, 'old');\n");
    const QString user = QStringLiteral("dumpclash_") + QString::number(quint32(QCoreApplication::applicationPid()));
    runAsAdmin({QStringLiteral("drop user if exists '%1'@'%'").arg(user),
                QStringLiteral("create user '%1'@'%' identified by 'pw'").arg(user),
                QStringLiteral("grant all on `%1`.`a` to '%2'@'%'").arg(m_target->name(), user)});
    auto refused = copy(optionBit(toCreateTables) | optionBit(toDropTables) | optionBit(toCreateRecords));
    refused->Target().SetUserName(user);
    refused->Target().SetPassword(QStringLiteral("pw"));
    const std::string failure = failureOf(*refused);
    runAsAdmin({QStringLiteral("drop user '%1'@'%'").arg(user)});
    EXPECT_NE(failure, "");
    EXPECT_EQ(query(QStringLiteral("select id, v from a"), m_target->name()), QStringList{QStringLiteral("5\told")})
        << "failed with: " << failure;
}

// A name is written as it is, once: a backslash in a table's name is not doubled in
// the refusal (nor in its log line, whose own escaping shows control characters).
TEST_F(DumpIntoTarget, AClashNamesTheOtherTableAsItIsCalled)
{
    runOnTarget("create table `o\\th` (n int);\n"
                "create trigger a_bi before insert on `o\\th` for each row set new.n = new.n + 1;\n");
    auto refused = copy(optionBit(toCreateTables) | optionBit(toDropTables) | optionBit(toCreateRecords));
    EXPECT_EQ(failureOf(*refused),
              "The target database " + m_target->name().toStdString()
                  + " holds triggers named as the copy's of other tables: a_bi of the table o\\th (the copy's is of a). "
                    "Nothing was copied.");
}

// A data-only copy into the target's own table, where a column the source computes
// is a plain one: the rows leave it out, so the target's values are its default.
// The column is named, and each value counted as the target's change.
TEST_F(DumpIntoTarget, AComputedColumnPlainOnTheTargetIsNamedAndCounted)
{
    run({QStringLiteral("create table g (id int primary key, twice int as (id * 2) virtual)"),
         QStringLiteral("insert into g (id) values (1), (2), (3)")});
    runOnTarget("create table g (id int primary key, twice int);\n");
    auto dataOnly = copy(optionBit(toCreateRecords) | optionBit(toExtendedInsert), {QStringLiteral("g")});
    EXPECT_EQ(failureOf(*dataOnly),
              "Dump completed, but the target server changed 3 values as they were stored, in 1 "
              "statement (the first: the computed column twice of g left out); see the log.");
    EXPECT_EQ(dataOnly->TargetChanges.count, 3u);
    const QStringList log = logEntries(m_folder.read(QStringLiteral("dump.log")));
    EXPECT_EQ(log.filter(QStringLiteral("The column twice of g is computed on the source server")).size(), 1)
        << qPrintable(log.join(u'\n'));

    // Computed on the target too: nothing is lost.
    runOnTarget("drop table g;\ncreate table g (id int primary key, twice int as (id * 2) virtual);\n");
    auto computed = copy(optionBit(toCreateRecords) | optionBit(toExtendedInsert), {QStringLiteral("g")});
    EXPECT_EQ(failureOf(*computed), "");
    EXPECT_EQ(computed->TargetChanges.count, 0u);
}

// A target server that folds table names holds the source's table "Up" as "up": its
// trigger of the copy's name is of the same table, replaced with it, and no clash.
TEST_F(DumpIntoTarget, WhereTheTargetFoldsNamesTheSameTableInAnotherCaseIsNoClash)
{
    run({QStringLiteral("create table Up (n int)"), QStringLiteral("insert into Up values (1)"),
         QStringLiteral("create trigger up_bi before insert on Up for each row set new.n = new.n + 1")});
    testsupport::SecondServer folding(db(), {}, 1);
    ASSERT_TRUE(folding.started()) << "second server on port " << folding.db().port;
    ASSERT_TRUE(folding.db().execScript("create database folded;\n"));
    ASSERT_TRUE(folding.db().execScript("create table up (n int);\n"
                                        "create trigger up_bi before insert on up for each row set new.n = new.n + 1;\n",
                                        "folded"));
    auto dump = makeDump(optionBit(toCreateTables) | optionBit(toDropTables) | optionBit(toCreateRecords)
                             | optionBit(toDumpToServer) | optionBit(toLogToFile),
                         {QStringLiteral("Up")});
    dump->Target().SetPort(quint16(folding.db().port));
    dump->Target().SetDatabaseName(QStringLiteral("folded"));
    dump->TargetDatabase = QStringLiteral("folded");
    EXPECT_EQ(failureOf(*dump), "");
}
