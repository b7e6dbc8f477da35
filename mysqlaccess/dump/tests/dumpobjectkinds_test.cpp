// Every kind of object MariaDB keeps comes back as the server shows it, from a
// script reloaded with the client and from a copy into another database:
// sequences and their position, system versioning, periods, key kinds, table
// options, values a strict session refuses, two-digit years, stored programs and
// views in their own client character set, and packages with and without a body.
#include "dumpfixture.h"

#include "mysqlaccess/mysqlserver.h"
#include "testsupport/files.h"

#include <QRegularExpression>

#include <tuple>

#include <gtest/gtest.h>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;

namespace {

// The reader's session refuses what the server holds and reads quotes and escapes
// otherwise: the script sets the mode it needs and gives this one back (in the
// order the server lists a mode's words).
const QString kHostileMode = QStringLiteral("ANSI_QUOTES,NO_BACKSLASH_ESCAPES,STRICT_ALL_TABLES,NO_ZERO_DATE,"
                                            "ERROR_FOR_DIVISION_BY_ZERO,EMPTY_STRING_IS_NULL");

class DumpObjectKinds : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        run({// A sequence that moved on, a cycling one in its second round, and a table,
             // view and trigger that take their values.
             QStringLiteral("create sequence s1 start with 100 increment by 5"), QStringLiteral("do nextval(s1), nextval(s1)"),
             QStringLiteral("create sequence s_cycle minvalue 1 maxvalue 3 cycle cache 0"),
             QStringLiteral("do nextval(s_cycle), nextval(s_cycle), nextval(s_cycle), nextval(s_cycle)"),
             QStringLiteral("create table uses_seq (id int default (next value for s1) primary key, v varchar(5))"),
             QStringLiteral("insert into uses_seq (v) values ('a'), ('b')"),
             QStringLiteral("create view v_seq as select id, v, nextval(s1) as next_id from uses_seq"),
             QStringLiteral("create trigger uses_seq_upper before insert on uses_seq for each row set new.v = upper(new.v)"),
             // System versioning, with the table's own row start and end, and partitioned by it.
             QStringLiteral("create table versioned (x int) with system versioning"),
             QStringLiteral("insert into versioned values (1), (2)"), QStringLiteral("update versioned set x = 3 where x = 1"),
             QStringLiteral("create table own_period (x int, rs timestamp(6) as row start invisible, "
                            "re timestamp(6) as row end invisible, period for system_time (rs, re)) with system versioning"),
             QStringLiteral("insert into own_period (x) values (7)"),
             QStringLiteral("create table versioned_parts (x int) with system versioning "
                            "partition by system_time (partition p0 history, partition pn current)"),
             QStringLiteral("insert into versioned_parts values (8)"),
             QStringLiteral("create table app_period (id int, s date, e date, period for p (s, e))"),
             QStringLiteral("insert into app_period values (1, '2026-01-01', '2026-02-01')"),
             // Rows of nothing but computed columns.
             QStringLiteral("create table only_computed (a int as (1) stored, b int as (a + 1) virtual)"),
             QStringLiteral("insert into only_computed () values (), ()"),
             // Key kinds and options the rebuilt form lost.
             QStringLiteral("create table keys_kinds (id int primary key, g geometry not null, t varchar(50), u blob, "
                            "spatial key (g), key kd (id desc, t) comment 'newest first', unique key (u) using hash) "
                            "engine=InnoDB row_format=dynamic"),
             QStringLiteral("insert into keys_kinds values (1, point(1, 2), 'x', 'blob')"),
             // Values a strict session refuses, and two-digit years.
             QStringLiteral("set statement sql_mode = '' for create table values_kinds "
                            "(e enum('foo','bar'), s set('', 'a', ''), y2 year(2), y4 year)"),
             QStringLiteral("set statement sql_mode = '' for insert into values_kinds values "
                            "('', 'a', '00', 2000), ('foo', '', '70', 1970), ('x', '', '69', 2069)")});
        // Stored programs and a view made by clients in other character sets, one
        // with text beyond ASCII ("café" in latin1, "Привет" in KOI8-R).
        ASSERT_TRUE(db().execScript("set names latin1;\n"
                                    "create procedure p_latin1() select 'caf\xe9' as word;\n"
                                    "create function f_latin1(x int) returns int deterministic return x + 1;\n"
                                    "create event e_latin1 on schedule every 1 day starts '2030-01-01 03:00:00' disable "
                                    "do delete from versioned where x < 0;\n"
                                    "set names koi8r;\n"
                                    "create view v_koi8r as select '\xf0\xd2\xc9\xd7\xc5\xd4' as greeting;\n",
                                    databaseName().toUtf8()));
        // Packages, made in the only mode that knows them: one with its body, one
        // without, and a view that calls the first (the server names its database
        // there, which a copy must not call). And programs made under ANSI_QUOTES,
        // which the server shows with their definer in double quotes.
        ASSERT_TRUE(
            db().execScript("set names utf8mb4;\n"
                            "set sql_mode = 'ORACLE';\n"
                            "create package pkg as function f1 return int; procedure set_v(a int); end;\n"
                            "create package body pkg as v int := 1;\n"
                            "  function f1 return int as begin return v; end;\n"
                            "  procedure set_v(a int) as begin v := a; end;\n"
                            "begin v := 5; end;\n"
                            "create package spec_only as function g return varchar2; end;\n"
                            "create view v_pkg as select pkg.f1() as v from dual;\n"
                            "set sql_mode = 'ANSI_QUOTES';\n"
                            "create procedure p_ansi() select 1 as \"one\";\n"
                            "create trigger values_ansi before insert on values_kinds for each row set new.y4 = new.y4;\n",
                            databaseName().toUtf8()));
    }

    QStringList tablesOf(const QString& database)
    {
        QStringList tables;
        for (const QString& row : query(QStringLiteral("show full tables"), database))
            tables << row.section(QLatin1Char('\t'), 0, 0);
        return tables;
    }

    // What the server shows of every object of a database, its own name taken out:
    // definitions, rows and checksums, sequences' positions, stored programs.
    QStringList snapshot(const QString& database)
    {
        QStringList out;
        const auto add = [&](const QString& what, const QString& sql, int skipLast = 0) {
            for (QString row : query(sql, database)) {
                if (skipLast)
                    row = row.section(QLatin1Char('\t'), 0, -1 - skipLast);
                out << what + QStringLiteral(": ") + row.replace(database, QStringLiteral("<db>"));
            }
        };
        for (const QString& row : query(QStringLiteral("select TABLE_NAME, TABLE_TYPE from information_schema.TABLES where "
                                                       "TABLE_SCHEMA = database() order by TABLE_NAME"),
                                        database)) {
            const QString name = QLatin1Char('`') + row.section(QLatin1Char('\t'), 0, 0) + QLatin1Char('`');
            const QString type = row.section(QLatin1Char('\t'), 1);
            if (type == QLatin1String("VIEW")) {
                add(name, QStringLiteral("show create view ") + name);
                continue;
            }
            if (type == QLatin1String("SEQUENCE")) {
                add(name, QStringLiteral("show create sequence ") + name);
                add(name, QStringLiteral("select * from ") + name);
                continue;
            }
            add(name, QStringLiteral("show create table ") + name);
            add(name, QStringLiteral("select * from ") + name + QStringLiteral(" order by 1"));
            // A versioned table's rows carry the times they were written at.
            if (type == QLatin1String("BASE TABLE"))
                add(name, QStringLiteral("checksum table ") + name);
        }
        for (const QString& row : query(QStringLiteral("select ROUTINE_TYPE, ROUTINE_NAME from information_schema.ROUTINES "
                                                       "where ROUTINE_SCHEMA = database() order by 2"),
                                        database))
            add(row,
                QStringLiteral("show create ") + row.section(QLatin1Char('\t'), 0, 0) + QStringLiteral(" `")
                    + row.section(QLatin1Char('\t'), 1) + QLatin1Char('`'));
        for (const QString& trigger :
             query(QStringLiteral("select TRIGGER_NAME from information_schema.TRIGGERS where TRIGGER_SCHEMA = database()"),
                   database))
            add(trigger, QStringLiteral("show create trigger `") + trigger + QLatin1Char('`'), 1); // not its time stamp
        for (const QString& event :
             query(QStringLiteral("select EVENT_NAME from information_schema.EVENTS where EVENT_SCHEMA = database()"), database))
            add(event, QStringLiteral("show create event `") + event + QLatin1Char('`'));
        return out;
    }

    // The script carries a versioned table's current rows: the past version the
    // fixture's update left is named, and the run ends as one that did not carry all.
    static void executeNamingHistory(TMySQLDump& dump)
    {
        try {
            std::ignore = dump.Execute(false);
            ADD_FAILURE() << "the history left out was not told";
        } catch (const EDumpError& e) {
            EXPECT_EQ(e.ErrorCode, EDumpError::kStatementsIgnored);
            EXPECT_EQ(e.message().toStdString(),
                      "Dump completed, but the history of 1 system-versioned table is left out "
                      "(versioned: 1 row version); see the log.");
        }
    }

    void expectSameAsSource(const QString& database, const QStringList& source)
    {
        const QStringList copy = snapshot(database);
        EXPECT_EQ(copy.join(QLatin1Char('\n')).toStdString(), source.join(QLatin1Char('\n')).toStdString());
    }
};

} // namespace

TEST_F(DumpObjectKinds, ScriptReloadedWithTheClientKeepsEveryKind)
{
    const QStringList source = snapshot(databaseName());
    for (const char* program : {"p_latin1", "PACKAGE BODY\tpkg", "PACKAGE\tspec_only", "p_ansi", "values_ansi"})
        ASSERT_TRUE(source.join(QLatin1Char('\n')).contains(QLatin1String(program))) << "the fixture's " << program;
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumpkinds"));
    auto dump = makeDump(allOptions() | optionBit(toDumpToFile) | optionBit(toLogToFile), tablesOf(databaseName()));
    dump->TargetDatabase = fresh.name();
    executeNamingHistory(*dump);
    const QStringList log = mysqlaccess::test::logEntries(m_folder.read(QStringLiteral("dump.log")));
    EXPECT_EQ(log.filter(QStringLiteral("History left out")),
              QStringList{QStringLiteral("ER -> History left out: the system-versioned table versioned keeps 1 row version "
                                         "before its current rows; the script carries the current rows alone")});
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("ER -> Dump completed, but the history"))) << qPrintable(log.last());
    // The script reads back in a session of its own mode, and gives that mode back.
    ASSERT_TRUE(m_folder.write(QStringLiteral("loaded.sql"),
                               m_folder.read(QStringLiteral("dump.sql")) + "select @@session.sql_mode ;\n"));
    QByteArray output;
    EXPECT_EQ(loadWithClient(m_folder.filePath(QStringLiteral("loaded.sql")), {},
                             {QStringLiteral("--init-command=set sql_mode = '") + kHostileMode + QLatin1Char('\''),
                              QStringLiteral("--batch"), QStringLiteral("--skip-column-names")},
                             &output),
              QString());
    EXPECT_EQ(output.trimmed().toStdString(), kHostileMode.toStdString());
    expectSameAsSource(fresh.name(), source);
    // The loading user may not name another as definer, in either quoting.
    EXPECT_FALSE(m_folder.read(QStringLiteral("dump.sql")).contains("DEFINER="));
}

// With the script's table locks too: a table whose default takes a sequence's values
// is written to with that sequence locked beside it.
TEST_F(DumpObjectKinds, CopyToAnotherDatabaseKeepsEveryKind)
{
    const QStringList source = snapshot(databaseName());
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumpkindscopy"));
    auto dump = makeDump(allOptions() | optionBit(toDumpToServer) | optionBit(toLogToFile) | optionBit(toLockTables),
                         tablesOf(databaseName()));
    dump->Target().SetDatabaseName(fresh.name());
    dump->TargetDatabase = fresh.name();
    executeNamingHistory(*dump);
    expectSameAsSource(fresh.name(), source);
}

// No tables at all: the database is dumped whole, its routines and events too.
TEST_F(DumpObjectKinds, ADatabaseOfRoutinesAloneKeepsThem)
{
    testsupport::TempDatabase routines(db(), QStringLiteral("dumproutines"));
    ASSERT_TRUE(db().execScript("create procedure p_only() select 1;\n"
                                "create event e_only on schedule every 1 hour disable do select 1;\n",
                                routines.name().toUtf8()));
    const QStringList source = snapshot(routines.name());
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumproutinesback"));
    auto dump = makeDump(allOptions() | optionBit(toDumpToFile));
    dump->Source().SetDatabaseName(routines.name());
    dump->TargetDatabase = fresh.name();
    ASSERT_TRUE(dump->Execute(false));
    EXPECT_EQ(loadWithClient(script()), QString());
    expectSameAsSource(fresh.name(), source);
    EXPECT_EQ(source.size(), 2);
}

// Routines made under NO_BACKSLASH_ESCAPES or ANSI_QUOTES are copied as they were
// written: read with backslash escapes, a body would be cut at the ";;" inside its
// comment and the statement hidden there would run on the target with the copying
// user's rights.
TEST_F(DumpObjectKinds, RoutinesMadeInAnotherQuotingAreCopiedWhole)
{
    testsupport::TempDatabase routines(db(), QStringLiteral("dumpnoescapes"));
    ASSERT_TRUE(db().execScript("set sql_mode = 'NO_BACKSLASH_ESCAPES';\n"
                                "create procedure p_path() select 'C:\\' /* ' ;; drop table canary ;; ' */ as path;\n"
                                "set sql_mode = 'ANSI_QUOTES';\n"
                                "create procedure p_name() select 1 as \"x\\\" /* \" ;; drop table canary ;; \" */ from dual;\n",
                                routines.name().toUtf8()));
    const QStringList source = snapshot(routines.name());
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumpnoescapesback"));
    ASSERT_TRUE(db().execScript("create table canary (id int);\n", fresh.name().toUtf8()));
    auto dump = makeDump(allOptions() | optionBit(toDumpToServer) | optionBit(toIgnoreErrors));
    dump->Source().SetDatabaseName(routines.name());
    dump->Target().SetDatabaseName(fresh.name());
    dump->TargetDatabase = fresh.name();
    QString failure;
    try {
        EXPECT_TRUE(dump->Execute(false));
    } catch (const EDumpError& e) {
        failure = e.message();
    }
    EXPECT_EQ(failure.toStdString(), "");
    EXPECT_EQ(query(QStringLiteral("show tables"), fresh.name()), QStringList{QStringLiteral("canary")});
    QStringList copied = snapshot(fresh.name());
    copied.removeIf([](const QString& line) { return line.startsWith(QLatin1String("`canary`")); });
    EXPECT_EQ(copied, source);
}

// Stored programs are written kind by kind (packages after the programs, each body
// after all packages), each kind in the order the server sorts it (by its collation,
// where "a_b" follows "aab" and "éa" comes before "f"), the same bytes on every run.
TEST_F(DumpObjectKinds, RoutinesComeInTheServersOrder)
{
    testsupport::TempDatabase routines(db(), QStringLiteral("dumproutineorder"));
    ASSERT_TRUE(db().execScript("set names utf8mb4;\n"
                                "create procedure aab() select 1;\n"
                                "create procedure a_b() select 1;\n"
                                "create procedure f() select 1;\n"
                                "create procedure `\xc3\xa9"
                                "a`() select 1;\n"
                                "create procedure Ab() select 1;\n"
                                "create function z_f() returns int return 1;\n"
                                "create function zaf() returns int return 1;\n"
                                "set sql_mode = 'ORACLE';\n"
                                "create package b_pkg as procedure p; end;\n"
                                "create package body b_pkg as procedure p as begin null; end; end;\n"
                                "create package a_pkg as procedure p; end;\n"
                                "create package body a_pkg as procedure p as begin null; end; end;\n",
                                routines.name().toUtf8()));
    auto dump = makeDump(allOptions() | optionBit(toDumpToFile));
    dump->Source().SetDatabaseName(routines.name());
    ASSERT_TRUE(dump->Execute(false));

    const QStringList expected = query(QStringLiteral("select ROUTINE_NAME from information_schema.ROUTINES where "
                                                      "ROUTINE_SCHEMA = database() order by field(ROUTINE_TYPE, 'FUNCTION', "
                                                      "'PROCEDURE', 'PACKAGE', 'PACKAGE BODY'), ROUTINE_NAME"),
                                       routines.name());
    QStringList written;
    const QRegularExpression create(QStringLiteral("^CREATE .*(?:FUNCTION|PROCEDURE|PACKAGE|PACKAGE BODY) [`\"]([^`\"]+)[`\"]"),
                                    QRegularExpression::MultilineOption);
    for (auto it = create.globalMatch(QString::fromUtf8(testsupport::readFile(script()))); it.hasNext();)
        written << it.next().captured(1);
    EXPECT_EQ(written.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(written.size(), 11);
}

// A role as definer is named without a host; the loading user takes its place, as
// for any definer.
TEST_F(DumpObjectKinds, ARolesProgramLoadsUnderTheLoadingUser)
{
    testsupport::TempDatabase programs(db(), QStringLiteral("dumprole"));
    const QByteArray role = programs.name().toUtf8();
    struct RoleGone {
        const testsupport::PrivateDb db;
        QByteArray role;
        ~RoleGone() { db.exec("drop role if exists `" + role + '`'); }
    } roleGone{db().admin(), role};
    ASSERT_TRUE(db().admin().execScript(
        "create role `" + role + "`;\ncreate definer = `" + role + "` procedure p_role() select 1;\n", role));
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumproleback"));
    auto dump = makeDump(allOptions() | optionBit(toDumpToFile));
    dump->Source().SetDatabaseName(programs.name());
    dump->TargetDatabase = fresh.name();
    ASSERT_TRUE(dump->Execute(false));
    EXPECT_FALSE(testsupport::readFile(script()).contains("DEFINER="));
    EXPECT_EQ(loadWithClient(script()), QString());
    EXPECT_EQ(
        query(QStringLiteral("select DEFINER from information_schema.ROUTINES where ROUTINE_SCHEMA = database()"), fresh.name()),
        query(QStringLiteral("select current_user()")));
}

namespace {

// Bodies of every kind that hold what looks like a definer clause: a literal, a
// statement a procedure builds for PREPARE, a comment. Only the server's own
// clause in each head may go.
class DumpDefinerText : public DumpObjectKinds {
protected:
    void SetUpDatabase() override
    {
        ASSERT_TRUE(db().execScript("set names utf8mb4;\n"
                                    "create table t (a int, s varchar(40));\n"
                                    "insert into t values (1, ' DEFINER=`x`@`%` ');\n"
                                    "create function f_text() returns text return ' DEFINER=`someone`@`%` ';\n"
                                    "create procedure p_prep() /* DEFINER=`c`@`d` */ execute immediate "
                                    "'create DEFINER=`x`@`%` view v_made as select 1';\n"
                                    "create trigger t_def before insert on t for each row set new.s = ' DEFINER=`a`@`b` ';\n"
                                    "create event e_def on schedule every 1 day starts '2030-01-01 03:00:00' disable "
                                    "do insert into t values (2, ' DEFINER=`a`@`b` ');\n"
                                    "create view v_def as select ' DEFINER=`a`@`b` ' as c;\n"
                                    "set sql_mode = 'ORACLE';\n"
                                    "create package pk as function g return varchar2; end;\n"
                                    "create package body pk as function g return varchar2 as begin "
                                    "return ' DEFINER=\"a\"@\"b\" -- '; end; end;\n",
                                    databaseName().toUtf8()));
    }
};

} // namespace

TEST_F(DumpDefinerText, DefinerTextInsideBodiesIsKeptInScriptAndCopy)
{
    const QStringList source = snapshot(databaseName());
    ASSERT_EQ(source.filter(QStringLiteral("DEFINER=`a`@`b`")).size(), 3) << qPrintable(source.join(u'\n'));
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "script");
        testsupport::TempDatabase fresh(db(), QStringLiteral("dumpdefiner"));
        auto dump = makeDump(allOptions() | optionBit(copy ? toDumpToServer : toDumpToFile), tablesOf(databaseName()));
        dump->Target().SetDatabaseName(fresh.name());
        dump->TargetDatabase = fresh.name();
        ASSERT_TRUE(dump->Execute(false));
        if (!copy) {
            EXPECT_EQ(loadWithClient(script()), QString());
        }
        expectSameAsSource(fresh.name(), source);
        EXPECT_EQ(query(QStringLiteral("select f_text()"), fresh.name()), QStringList{QStringLiteral(" DEFINER=`someone`@`%` ")});
    }
}

// "Create database" makes the target database with the source's character set and
// collation, whatever the server's defaults; its stored programs then keep the
// source's database collation, in the script as in the copy.
TEST_F(DumpObjectKinds, ACreatedDatabaseKeepsTheSourcesCharacterSetAndCollation)
{
    const char* const defaults[][2] = {{"koi8r", "koi8r_general_ci"}, {"latin1", "latin1_bin"}, {"utf16", "utf16_unicode_ci"}};
    for (const auto& [characterSet, collation] : defaults) {
        testsupport::TempDatabase source(db(), QStringLiteral("dumpcharset"));
        ASSERT_TRUE(db().execScript(QByteArray("alter database character set ") + characterSet + " collate " + collation
                                        + ";\ncreate table t (s varchar(10));\ninsert into t values ('abc');\n"
                                          "create function f() returns varchar(10) return 'x';\n"
                                          "create procedure p() select 'y' as y;\n",
                                    source.name().toUtf8()));
        const QStringList before = snapshot(source.name());
        ASSERT_TRUE(before.join(u'\n').contains(QLatin1String(collation)));
        for (const bool copy : {false, true}) {
            SCOPED_TRACE(std::string(collation) + (copy ? " copy" : " script"));
            testsupport::TempDatabase target(db(), QStringLiteral("dumpcharsetback"));
            ASSERT_TRUE(db().exec("drop database `" + target.name().toUtf8() + '`'));
            auto dump = makeDump(allOptions() | optionBit(toCreateDatabase) | optionBit(copy ? toDumpToServer : toDumpToFile),
                                 {QStringLiteral("t")});
            dump->Source().SetDatabaseName(source.name());
            dump->TargetDatabase = target.name();
            ASSERT_TRUE(dump->Execute(false));
            if (!copy) {
                ASSERT_EQ(loadWithClient(script(), source.name()), QString());
            }
            const auto defaultsOf = [&](const QString& database) {
                return query(QStringLiteral("select DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME from "
                                            "information_schema.SCHEMATA where SCHEMA_NAME = '")
                             + database + QLatin1Char('\''));
            };
            EXPECT_EQ(defaultsOf(target.name()), defaultsOf(source.name()));
            expectSameAsSource(target.name(), before);
        }
    }
}

// A copy that goes on past refused statements, as asked, ends by telling how many
// and is no success: the log's last line, the thrown error or the box.
TEST_F(DumpObjectKinds, IgnoredStatementsAreCountedAndTheRunIsNoSuccess)
{
    testsupport::TempDatabase broken(db(), QStringLiteral("dumpbroken"));
    // The target holds a view named as a copied table: its drop and its create fail.
    ASSERT_TRUE(db().execScript("create view uses_seq as select 1 as id;\n", broken.name().toUtf8()));
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "thrown");
        m_dumpUi.lines.clear();
        auto dump = makeDump(allOptions() | optionBit(toDumpToServer) | optionBit(toIgnoreErrors) | optionBit(toLogToFile),
                             {QStringLiteral("uses_seq")});
        dump->Target().SetDatabaseName(broken.name());
        dump->TargetDatabase = broken.name();
        dump->ShowErrors = shown;
        QString message;
        if (shown) {
            const platform::Outcome done = dump->Execute(false);
            EXPECT_FALSE(done.ok());
            message = done.reason();
            ASSERT_FALSE(m_dumpUi.lines.isEmpty());
            EXPECT_TRUE(m_dumpUi.lines.last().endsWith(message)) << qPrintable(m_dumpUi.lines.join(u'\n'));
        } else {
            try {
                std::ignore = dump->Execute(false);
                ADD_FAILURE() << "the run ended as a success";
            } catch (const EDumpError& e) {
                EXPECT_EQ(e.ErrorCode, EDumpError::kStatementsIgnored);
                message = e.message();
            }
        }
        const QStringList log
            = QString::fromUtf8(m_folder.read(QStringLiteral("dump.log"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        const qsizetype refused = log.filter(QStringLiteral("Got error (")).size();
        EXPECT_GE(refused, 2);
        EXPECT_EQ(dump->FailedStatements, refused);
        const QString told = QStringLiteral("%1 statements failed on the target server").arg(refused);
        EXPECT_TRUE(message.contains(told)) << qPrintable(message);
        EXPECT_TRUE(log.last().startsWith(QStringLiteral("ER "))) << qPrintable(log.last());
        EXPECT_TRUE(log.last().contains(told)) << qPrintable(log.last());
        EXPECT_TRUE(log.filter(QStringLiteral("completed successfully")).isEmpty());
    }
}

// No table chosen of a database that has some: the run fails saying why, with
// nothing written, whether to a file or to a server.
TEST_F(DumpObjectKinds, NoTableChosenFailsTheRun)
{
    ASSERT_TRUE(m_folder.write(QStringLiteral("dump.sql"), "last night"));
    for (const TMySQLDumpTrgOption where : {toDumpToFile, toDumpToServer}) {
        testsupport::TempDatabase fresh(db(), QStringLiteral("dumpnothing"));
        auto dump = makeDump(allOptions() | optionBit(where) | optionBit(toLogToFile));
        dump->Target().SetDatabaseName(fresh.name());
        dump->TargetDatabase = fresh.name();
        try {
            std::ignore = dump->Execute(false);
            ADD_FAILURE() << "a run that did nothing succeeded";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("No table is chosen of the database \"") + databaseName()
                                               + QStringLiteral("\" (it has ")))
                << qPrintable(e.message());
        }
        EXPECT_EQ(m_folder.read(QStringLiteral("dump.sql")), "last night");
        EXPECT_TRUE(query(QStringLiteral("show tables"), fresh.name()).isEmpty());
        EXPECT_TRUE(m_folder.read(QStringLiteral("dump.log")).contains("ER "));
    }
}

// The source database's name is taken out of the calls of its sequences and package
// routines a view makes, so the copy calls its own; the same text inside a literal
// of the view is the view's own and stays.
TEST_F(DumpObjectKinds, NamesInsideAViewsLiteralsAreKept)
{
    const QByteArray own = '`' + databaseName().toUtf8() + "`.";
    const QByteArray literal = "'nextval(" + own + "s1) " + own + "`pkg`.`f1`() /* x */'";
    ASSERT_TRUE(db().execScript("create view v_lit as select " + literal + " as c, nextval(" + own + "s1) > 0 as n;\n",
                                databaseName().toUtf8()));
    const QStringList before = query(QStringLiteral("select c from v_lit"));
    ASSERT_EQ(before.value(0).toUtf8(), literal.mid(1, literal.size() - 2));
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "script");
        testsupport::TempDatabase fresh(db(), QStringLiteral("dumpliteral"));
        auto dump = makeDump(allOptions() | optionBit(copy ? toDumpToServer : toDumpToFile), tablesOf(databaseName()));
        dump->Target().SetDatabaseName(fresh.name());
        dump->TargetDatabase = fresh.name();
        executeNamingHistory(*dump);
        if (!copy) {
            ASSERT_EQ(loadWithClient(script(), fresh.name()), QString());
        }
        EXPECT_EQ(query(QStringLiteral("select c, n from v_lit"), fresh.name()),
                  QStringList{before.value(0) + QStringLiteral("\t1")});
    }
}

namespace {

// Defaults of bytes columns the server shows as their bytes, and one it shows so
// that no script can make the table again.
class DumpBytesDefaults : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        run({QStringLiteral("create table bin_defaults (id int primary key, vb varbinary(4) default 0x00FF, "
                            "b binary(2) not null default 0xFFFE, q varbinary(6) default 0x27275C0A0D1A, "
                            "bl blob default 0x00FF, t varchar(3) default 'ä')"),
             QStringLiteral("insert into bin_defaults (id) values (1)")});
    }

    QByteArray defaultsOf(const QString& database)
    {
        return rawValue(QStringLiteral("select concat_ws(',', hex(vb), hex(b), hex(q), hex(bl), hex(t)) from bin_defaults "
                                       "where id = 2"),
                        database, 0);
    }
};

} // namespace

// Written as hex, each default arrives byte for byte, in the script as in the copy:
// the same definition and the same values for a row that takes them.
TEST_F(DumpBytesDefaults, BytesDefaultsArriveByteForByte)
{
    const QByteArray definition = rawValue(QStringLiteral("show create table bin_defaults"), databaseName(), 1);
    ASSERT_TRUE(definition.contains("DEFAULT '\\0\xff'")) << definition.toStdString();
    const QStringList rows = checksums(databaseName(), {QStringLiteral("bin_defaults")});
    run({QStringLiteral("insert into bin_defaults (id) values (2)")});
    const QByteArray values = defaultsOf(databaseName());
    ASSERT_EQ(values, QByteArray("00FF,FFFE,27275C0A0D1A,00FF,C3A4"));
    run({QStringLiteral("delete from bin_defaults where id = 2")});
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "script");
        testsupport::TempDatabase fresh(db(), QStringLiteral("dumpbytes"));
        auto dump = makeDump(allOptions() | optionBit(copy ? toDumpToServer : toDumpToFile) | optionBit(toLogToFile),
                             {QStringLiteral("bin_defaults")});
        dump->Target().SetDatabaseName(fresh.name());
        dump->TargetDatabase = fresh.name();
        ASSERT_TRUE(dump->Execute(false));
        if (!copy) {
            EXPECT_TRUE(m_folder.read(QStringLiteral("dump.sql")).contains("`vb` varbinary(4) DEFAULT x'00FF',"));
            ASSERT_EQ(loadWithClient(script()), QString());
        }
        EXPECT_EQ(rawValue(QStringLiteral("show create table bin_defaults"), fresh.name(), 1), definition);
        EXPECT_EQ(checksums(fresh.name(), {QStringLiteral("bin_defaults")}), rows);
        ASSERT_TRUE(db().exec("insert into bin_defaults (id) values (2)", fresh.name().toUtf8()));
        EXPECT_EQ(defaultsOf(fresh.name()), values);
    }
}

// The server shows an ENUM of bytes with "?" for a member and its default as a byte
// no text holds; beside a plain default the member alone would become "?". Either
// way the run fails naming the table, and writes no script.
TEST_F(DumpBytesDefaults, ADefinitionNoScriptCanMakeAgainFailsTheRun)
{
    struct Case {
        const char* create;
        const char* failure;
    };
    const Case cases[] = {
        {"create table enum_bytes (e enum('a', 0xFF) character set binary default 0xFF)",
         "The definition of enum_bytes holds bytes that are no UTF-8 text in its columns (`e` enum('a','?') CHARACTER SET "
         "binary DEFAULT '"},
        {"create table enum_bytes (e set(0xFF, 'a') character set binary not null default 'a')",
         "The definition of enum_bytes shows a member of an ENUM or SET of bytes as \"?\" (`e` set('?','a') CHARACTER SET "
         "binary NOT NULL DEFAULT 'a'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.create);
        run({QStringLiteral("drop table if exists enum_bytes"), QString::fromLatin1(c.create)});
        ASSERT_TRUE(m_folder.write(QStringLiteral("dump.sql"), "last night"));
        ASSERT_TRUE(m_folder.write(QStringLiteral("dump.log"), ""));
        auto dump = makeDump(allOptions() | optionBit(toDumpToFile) | optionBit(toLogToFile),
                             {QStringLiteral("bin_defaults"), QStringLiteral("enum_bytes")});
        try {
            std::ignore = dump->Execute(false);
            ADD_FAILURE() << "the run succeeded";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.failure))) << qPrintable(e.message());
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("): the script cannot make it again."))) << qPrintable(e.message());
        }
        EXPECT_EQ(m_folder.read(QStringLiteral("dump.sql")), "last night");
        const QStringList log = mysqlaccess::test::logEntries(m_folder.read(QStringLiteral("dump.log")));
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.last().startsWith(QStringLiteral("ER -> Dump failed. With message: The definition of enum_bytes")))
            << qPrintable(log.join(u'\n'));
        EXPECT_TRUE(log.filter(QStringLiteral("completed")).isEmpty());
    }
}
