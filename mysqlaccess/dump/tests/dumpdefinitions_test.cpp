// Definitions and values that a plain column list and the server's value text
// would lose, carried by every path: the script reloaded with the client, a copy
// into another database and a copy onto a second server. Compared by SHOW CREATE
// TABLE and CHECKSUM TABLE.
#include "dumpfixture.h"

#include "mysqlaccess/mysqlserver.h"
#include "testsupport/secondserver.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;

namespace {

// In the order a reload would trip over: the child before its parent, the views
// first, the one that reads the other before it.
const QStringList kCorpus
    = {QStringLiteral("v0"),     QStringLiteral("vv"),     QStringLiteral("v"),     QStringLiteral("child"),
       QStringLiteral("parent"), QStringLiteral("floats"), QStringLiteral("gen"),   QStringLiteral("auto0"),
       QStringLiteral("big"),    QStringLiteral("edges"),  QStringLiteral("parts"), QStringLiteral("auto_empty"),
       QStringLiteral("audit")};
// Views hold no rows of their own, so definitions() compares only their SHOW CREATE text and skips
// CHECKSUM TABLE for them.
const QStringList kViews = {QStringLiteral("v"), QStringLiteral("vv"), QStringLiteral("v0")};
// What the database keeps beside its tables, by the word "show create" takes.
const QStringList kObjects
    = {QStringLiteral("function f_twice"), QStringLiteral("procedure p_note"), QStringLiteral("trigger child_audit"),
       QStringLiteral("trigger child_audit_2"), QStringLiteral("event e_nightly")};

// Builds one database that holds every kind of definition the dump must carry. Its helpers read
// that database, or a copy of it, back as comparable text: objects() for routines, triggers and
// the event, definitions() for tables and views, and queryOn() for another server. Each test
// captures the source's lists first and then expects identical lists from the copy.
class DumpDefinitions : public DumpTest {
protected:
    // The order of creation matters: parent before child for the foreign key, audit and p_note
    // before the triggers that insert into it or call it, and f_twice before v0, which calls it.
    // The row moved to id 0 in auto0 is one that a plain reload would renumber.
    void SetUpDatabase() override
    {
        // Each row of big is one byte from char(seq) followed by 349525 repeats of three bytes, so
        // 1 + 3 × 349525 = 1048576 bytes. That is a value of 1 MiB holding NUL, FF and 7F bytes.
        run({QStringLiteral("create table parent (id int primary key, name varchar(20)) engine=InnoDB"),
             QStringLiteral("create table child (id int primary key, p int, constraint to_parent foreign key (p) "
                            "references parent (id) on delete cascade on update set null) engine=InnoDB"),
             QStringLiteral("insert into parent values (1, 'one'), (2, 'two')"),
             QStringLiteral("insert into child values (10, 1), (20, 2), (30, null)"),
             QStringLiteral("create view v as select c.id, p.name from child c join parent p on p.id = c.p"),
             QStringLiteral("create view vv as select name from v where id > 10"),
             QStringLiteral("create table floats (id int primary key, f float, d double, f2 float(7,2) unsigned)"),
             QStringLiteral("insert into floats values (1, 16777216, 0.1, 12.35), (2, 0.1, 1e308, 0), "
                            "(3, 3.40282e38, -2.2250738585072014e-308, 99999.99), (4, -1.4013e-45, 5e-324, null), "
                            "(5, 1.17549435e-38, 1/3, 0.01), (6, 123456.789, -0.0, 1)"),
             QStringLiteral("create table gen (id int primary key, x int comment 'x''s' check (x < 1000), "
                            "v int as (x * 2) virtual, s varchar(20) collate utf8mb4_bin as (concat('n', x)) stored, "
                            "h int invisible, ts timestamp not null default current_timestamp on update current_timestamp, "
                            "constraint positive check (x >= 0)) engine=InnoDB"),
             QStringLiteral("insert into gen (id, x, h, ts) values (1, 5, 7, '2026-01-02 03:04:05'), "
                            "(2, 0, null, '2026-01-02 03:04:06')"),
             QStringLiteral("create table auto0 (id int auto_increment primary key, v varchar(10)) engine=InnoDB"),
             QStringLiteral("insert into auto0 values (2, 'zero'), (1, 'one'), (5, 'five')"),
             QStringLiteral("update auto0 set id = 0 where id = 2"),
             QStringLiteral("create table big (id int primary key, b longblob) engine=InnoDB"),
             QStringLiteral("insert into big select seq, concat(char(seq), repeat(unhex('00FF7F'), 349525)) from seq_1_to_3")});
        // Every numeric, date and time kind at the edges of its range; the FLOATs the
        // shortest float text gets wrong, read as a double and narrowed.
        run({QStringLiteral("create table edges (id int primary key, f float, d double, ts timestamp(6) null default null, "
                            "dt datetime(6), dd date, tm time(6), y year, de decimal(65,30), i bigint, u bigint unsigned, "
                            "t tinyint, bt bit(64))"),
             QStringLiteral("insert into edges values "
                            "(1, 3.4028234663852886e38, 1.7976931348623157e308, '1970-01-01 00:00:01', "
                            "'0000-00-00 00:00:00', '0000-00-00', '-838:59:59', 0, "
                            "99999999999999999999999999999999999.999999999999999999999999999999, -9223372036854775808, "
                            "18446744073709551615, -128, b'1111111111111111111111111111111111111111111111111111111111111111'), "
                            "(2, -3.4028234663852886e38, -1.7976931348623157e308, '2038-01-19 03:14:07.999999', "
                            "'9999-12-31 23:59:59.999999', '9999-12-31', '838:59:59', 1901, "
                            "-99999999999999999999999999999999999.999999999999999999999999999999, 9223372036854775807, 0, "
                            "127, b'0'), "
                            "(3, 7.038530691851209e-26, 4.9406564584124654e-324, '2026-06-01 12:00:00.123456', "
                            "'1000-01-01 00:00:00.000001', '1000-01-01', '00:00:00.000001', 2155, "
                            "0.000000000000000000000000000001, 0, 1, 0, null), "
                            "(4, -7.038530691851209e-26, -4.9406564584124654e-324, '2026-03-29 01:30:00', "
                            "'2026-10-25 02:30:00', '2024-02-29', '-00:00:00.000001', 1970, 0, -1, 1, -1, null), "
                            "(5, 1.401298464324817e-45, -0e0, '2026-12-31 23:59:59.999999', null, null, null, null, "
                            "null, null, null, null, null), "
                            "(6, -0e0, 2.2250738585072014e-308, null, null, null, null, null, null, null, null, null, null), "
                            "(7, -1.1754943508222875e-38, -2.2250738585072009e-308, null, null, null, null, null, null, "
                            "null, null, null, null)"),
             QStringLiteral("create table parts (id int not null, made date not null, primary key (id, made)) "
                            "partition by range (year(made)) (partition p2025 values less than (2026), "
                            "partition pmax values less than maxvalue)"),
             QStringLiteral("insert into parts values (1, '2025-05-05'), (2, '2026-06-06')"),
             QStringLiteral("create table auto_empty (id int auto_increment primary key) engine=InnoDB auto_increment=1000"),
             QStringLiteral("create table audit (n int auto_increment primary key, what varchar(40))"),
             QStringLiteral("create function f_twice(x int) returns int deterministic\nbegin\n  return x * 2;\nend"),
             QStringLiteral("create procedure p_note(what varchar(40)) modifies sql data\n"
                            "insert into audit (what) values (concat('note ', what))"),
             QStringLiteral("create trigger child_audit after insert on child for each row\n"
                            "insert into audit (what) values (concat('child ', new.id))"),
             QStringLiteral("create trigger child_audit_2 after insert on child for each row call p_note(new.id)"),
             QStringLiteral("create event e_nightly on schedule every 1 day starts '2030-01-01 03:00:00' disable "
                            "do delete from audit"),
             QStringLiteral("create view v0 as select id, f_twice(id) as twice from parent")});
    }

    // "show create" of each object beside the tables, without its time stamps.
    QStringList objects(const QString& database, unsigned port = 0)
    {
        // One "object:fields" line per entry of kObjects, in kObjects' order, so two servers'
        // lists compare entry by entry.
        QStringList out;
        for (const QString& object : kObjects) {
            const QString sql = QStringLiteral("show create ") + object;
            // A port of 0 means this server, through the fixture's query(); any other port opens a
            // fresh connection through queryOn().
            const QStringList rows = port ? queryOn(port, sql, database) : query(sql, database);
            // An event's row has one field more before its definition (its time zone), so it keeps
            // fields 1 to 3 where the others keep 1 to 2.
            const bool event = object.startsWith(QLatin1String("event"));
            // Field 0, the object's name, is dropped because the key already holds it; a missing
            // row yields "object:" with nothing after it.
            out << object + QLatin1Char(':') + rows.value(0).section(QLatin1Char('\t'), 1, event ? 3 : 2);
        }
        return out;
    }

    // For each table, a "name:definition" line and, except for views, a "name=checksum" line. A
    // copy therefore matches only if both the definitions and the row contents agree.
    QStringList definitions(const QString& database, unsigned port = 0, const QStringList& tables = kCorpus)
    {
        QStringList out;
        for (const QString& table : tables) {
            // Backticks inside a name are doubled so that SHOW CREATE and CHECKSUM get the name
            // whole inside their own backticks.
            const QString name = QString(table).replace(QLatin1Char('`'), QStringLiteral("``"));
            QStringList rows = port ? queryOn(port, QStringLiteral("show create table `%1`").arg(name), database)
                                    : query(QStringLiteral("show create table `%1`").arg(name), database);
            // Field 1 of the SHOW CREATE row is the definition text; field 0 repeats the name.
            const QString definition = rows.value(0).section(QLatin1Char('\t'), 1, 1);
            out << table + QLatin1Char(':') + definition;
            if (kViews.contains(table))
                continue;
            rows = port ? queryOn(port, QStringLiteral("checksum table `%1`").arg(name), database)
                        : query(QStringLiteral("checksum table `%1`").arg(name), database);
            // Everything after the name field, which is the checksum the server computed over the
            // table's rows.
            out << table + QLatin1Char('=') + rows.value(0).section(QLatin1Char('\t'), 1);
        }
        return out;
    }

    // A query on another server of the same user.
    QStringList queryOn(unsigned port, const QString& sql, const QString& database)
    {
        testsupport::TestAccess access;
        TMySQLServer server(access);
        server.SetHost(db().host);
        server.SetPort(quint16(port));
        server.SetUserName(db().user);
        server.SetPassword(db().password);
        server.SetDatabaseName(database);
        // utf8mb4 makes the server send text as UTF-8, which the loop below decodes with fromUtf8.
        server.SetCharacterSet(QStringLiteral("utf8mb4"));
        server.Open();
        QStringList rows;
        MySqlClient& client = server.client();
        // A failing statement is recorded with ADD_FAILURE but does not stop the test; the empty
        // list returned then fails the comparison that follows.
        if (client.realQuery(server.GetHandle(), sql.toUtf8()) != 0) {
            ADD_FAILURE() << sql.toStdString() << ": " << client.error(server.GetHandle()).toStdString();
            return rows;
        }
        // A statement that yields no result set gives a null result, and the rows stay empty.
        MySqlResult* result = client.useResult(server.GetHandle());
        const unsigned n = result ? client.numFields(result) : 0;
        const char* const* values = nullptr;
        const unsigned long* lengths = nullptr;
        while (result && client.fetchRow(result, &values, &lengths)) {
            QStringList row;
            for (unsigned i = 0; i < n; ++i)
                row << (values[i] ? QString::fromUtf8(values[i], qsizetype(lengths[i])) : QStringLiteral("NULL"));
            rows << row.join(QLatin1Char('\t'));
        }
        if (result)
            client.freeResult(result);
        return rows;
    }
};

} // namespace

// Reloads the script through the client, once with plain inserts and once with complete inserts,
// into a fresh database each time.
TEST_F(DumpDefinitions, ScriptReloadedWithTheClientKeepsEveryDefinitionAndValue)
{
    const QStringList source = definitions(databaseName());
    const QStringList sourceObjects = objects(databaseName());
    // 1780315200.123456 is 2026-06-01 12:00:00.123456 in UTC. This pins the session's zone to UTC,
    // so reloading in +03:00 below is a real change of zone.
    EXPECT_EQ(query(QStringLiteral("select unix_timestamp(ts) from edges where id = 3")), QStringList{"1780315200.123456"});
    // A table of the same name in another database, with keys and checks of its own,
    // adds nothing to this one's.
    testsupport::TempDatabase other(db(), QStringLiteral("dumpother"));
    // Foreign keys and checks with the same table names in another database must not leak into
    // this database's definitions; the comparison at the end would show them if they did.
    run({QStringLiteral("create table `%1`.parent (id int primary key, k int unique) engine=InnoDB").arg(other.name()),
         QStringLiteral("create table `%1`.child (id int primary key, q int, constraint elsewhere foreign key (q) "
                        "references parent (k), constraint other_check check (q > 1)) engine=InnoDB")
             .arg(other.name())});
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete inserts" : "plain inserts");
        testsupport::TempDatabase fresh(db(), QStringLiteral("dumpdefs"));
        // Both passes write to a file; only the complete-insert bit differs between them.
        auto dump = makeDump(allOptions() | optionBit(toDumpToFile) | (complete ? optionBit(toCompleteInsert) : 0), kCorpus);
        dump->TargetDatabase = fresh.name();
        EXPECT_TRUE(dump->Execute(false));
        const QString text = QString::fromUtf8(m_folder.read(QStringLiteral("dump.sql")));
        // The views after the tables they read, and after each other; no rows of their own;
        // no value for a generated column.
        EXPECT_GT(text.indexOf(QLatin1String("VIEW `v` AS")), text.indexOf(QLatin1String("# Records for table big")));
        EXPECT_GT(text.indexOf(QLatin1String("VIEW `vv` AS")), text.indexOf(QLatin1String("VIEW `v` AS")));
        EXPECT_FALSE(text.contains(QLatin1String("insert  into v ")));
        // Even plain inserts name gen's columns. They leave out the generated columns v and s and
        // keep the invisible h.
        EXPECT_TRUE(text.contains(QLatin1String("insert  into gen ( id,x,h,ts) values ")));
        // FLOAT columns are read as doubles but named as themselves.
        EXPECT_EQ(text.contains(QLatin1String("insert  into floats ( id,f,d,f2) values ")), complete);
        // 16777216 is 2^24. It must appear as this integer rather than in exponent form, and 12.35
        // in the FLOAT(7,2) column as written.
        EXPECT_TRUE(text.contains(QLatin1String("(1,16777216,0.1,12.35)"))) << "shortest exact FLOAT text";
        // Read back in another zone: TIMESTAMP values and the event's start stay.
        EXPECT_EQ(loadWithClient(script(), {}, {QStringLiteral("--init-command=set time_zone = '+03:00'")}), QString());
        EXPECT_EQ(definitions(fresh.name()), source);
        EXPECT_EQ(objects(fresh.name()), sourceObjects);
        // The row with id 0 kept its id rather than taking the next counter value.
        EXPECT_EQ(query(QStringLiteral("select id, v from auto0 order by id"), fresh.name()),
                  (QStringList{"0\tzero", "1\tone", "5\tfive"}));
        // The foreign key still acts, and the session's settings came back.
        run({QStringLiteral("delete from `%1`.parent where id = 1").arg(fresh.name())});
        EXPECT_EQ(query(QStringLiteral("select id from child order by id"), fresh.name()), (QStringList{"20", "30"}));
    }
}

// A server-to-server copy on the same server. Each statement's outcome goes to dump.log, where no
// entry may start with "ER ".
TEST_F(DumpDefinitions, CopyToAnotherDatabaseKeepsEveryDefinitionAndValue)
{
    const QStringList source = definitions(databaseName());
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumpdefcopy"));
    auto dump = makeDump(allOptions() | optionBit(toDumpToServer) | optionBit(toLogToFile), kCorpus);
    dump->Target().SetDatabaseName(fresh.name());
    dump->TargetDatabase = fresh.name();
    EXPECT_TRUE(dump->Execute(false));
    EXPECT_FALSE(QString::fromUtf8(m_folder.read(QStringLiteral("dump.log"))).contains(QLatin1String("ER ")));
    EXPECT_EQ(definitions(fresh.name()), source);
    EXPECT_EQ(objects(fresh.name()), objects(databaseName()));
    // Single-row inserts too, into tables that exist already.
    auto again = makeDump((allOptions() & ~optionBit(toExtendedInsert)) | optionBit(toDumpToServer), kCorpus);
    again->Target().SetDatabaseName(fresh.name());
    again->TargetDatabase = fresh.name();
    EXPECT_TRUE(again->Execute(false));
    EXPECT_EQ(definitions(fresh.name()), source);
}

// The second server runs in +03:00, so copying TIMESTAMP values there and back crosses zones in
// both directions.
TEST_F(DumpDefinitions, CopyToASecondServerKeepsEveryDefinitionAndValue)
{
    const QStringList source = definitions(databaseName());
    const QStringList sourceObjects = objects(databaseName());
    // A server in another zone than this one's: its sessions read and write
    // TIMESTAMP text in it.
    testsupport::SecondServer second(db(), QStringLiteral("+03:00"));
    ASSERT_TRUE(second.started()) << "second server on port " << second.db().port;
    auto dump = makeDump(allOptions() | optionBit(toDumpToServer) | optionBit(toCreateDatabase), kCorpus);
    dump->Target().SetPort(quint16(second.db().port));
    dump->TargetDatabase = databaseName();
    EXPECT_TRUE(dump->Execute(false));
    // Read on the second server under the source's database name, which TargetDatabase kept.
    EXPECT_EQ(definitions(databaseName(), second.db().port), source);
    EXPECT_EQ(objects(databaseName(), second.db().port), sourceObjects);

    // And back from there, its sessions in that zone, as a script reloaded here.
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumpback"));
    // The source is now the second server, and the script it produces is loaded here into a fresh
    // database.
    auto back = makeDump(allOptions() | optionBit(toDumpToFile), kCorpus);
    back->Source().SetPort(quint16(second.db().port));
    back->TargetDatabase = fresh.name();
    EXPECT_TRUE(back->Execute(false));
    EXPECT_EQ(loadWithClient(script()), QString());
    EXPECT_EQ(definitions(fresh.name()), source);
    EXPECT_EQ(objects(fresh.name()), sourceObjects);
}

// A dump of some tables carries their triggers, and names in its log what they
// call that it leaves out.
TEST_F(DumpDefinitions, SomeTablesCarryTheirTriggersAndNameWhatTheyLeaveOut)
{
    // A dump of three tables: child, its parent, and audit, which child's triggers write to.
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumpsome"));
    const QStringList tables = {QStringLiteral("child"), QStringLiteral("parent"), QStringLiteral("audit")};
    auto dump = makeDump(allOptions() | optionBit(toDumpToFile) | optionBit(toLogToFile), tables);
    dump->TargetDatabase = fresh.name();
    EXPECT_TRUE(dump->Execute(false));
    const QString text = QString::fromUtf8(m_folder.read(QStringLiteral("dump.sql")));
    // The trigger comes after child's rows, so loading those rows fires nothing. At the end audit
    // still counts 0 rows, where a trigger created first would have added one row per child.
    EXPECT_GT(text.indexOf(QLatin1String("trigger child_audit after")), text.indexOf(QLatin1String("# Records for table child")));
    // f_twice, the only function, is called just by v0, which is not in this dump, so no routine
    // goes with a partial dump.
    EXPECT_FALSE(text.contains(QLatin1String("FUNCTION"))) << "a part of the database carries no routines";
    EXPECT_FALSE(text.contains(QLatin1String("EVENT")));
    const QString log = QString::fromUtf8(m_folder.read(QStringLiteral("dump.log")));
    // child_audit_2 calls p_note, which stays out of the dump, so the log names it. f_twice is
    // called only by v0, also outside the dump, and must not be named.
    EXPECT_TRUE(log.contains(QLatin1String("Not in the dump: procedure p_note, which its views or triggers call")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QLatin1String("f_twice")));
    EXPECT_EQ(loadWithClient(script()), QString());
    EXPECT_EQ(query(QStringLiteral("select count(*) from audit"), fresh.name()), QStringList{"0"});
}

namespace {

// Names that would end a comment line, open or close a comment, or end a statement
// if they ever left their backticks; a canary beside them must live through it all.
const QStringList kHostileNames = {QStringLiteral("evil\ndrop table canary;\n#"),
                                   QStringLiteral("cr\r\nlf;\r\n#"),
                                   QStringLiteral("lone\rcr;\n\r#"),
                                   QStringLiteral("end*/ /*! drop table canary */"),
                                   QStringLiteral("dash -- x"),
                                   QStringLiteral("hash # x"),
                                   QStringLiteral("back`tick"),
                                   QStringLiteral("quote's \"dq\""),
                                   QStringLiteral("semi;colon\\")};

// Wraps a name in backticks after doubling any backtick inside it: back`tick becomes `back``tick`.
QString backticked(const QString& name)
{
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

// Each hostile name becomes a table, a column and an index, and appears in both comments and in a
// value. A canary table stays beside them: if any name ever broke out of its quoting, "drop table
// canary" would run and the canary's definition or checksum would no longer match.
class DumpHostileNames : public DumpDefinitions {
protected:
    void SetUpDatabase() override
    {
        run({QStringLiteral("create table canary (id int primary key)"), QStringLiteral("insert into canary values (1)")});
        // Numbers the tables 1 to 9 so each one's first row has its own id, and its second row id
        // n + 100 with a NULL value.
        int n = 0;
        for (const QString& name : kHostileNames) {
            const QString table = backticked(name);
            // The same name for a column, in comments, and (with a NUL) in the values.
            run({QStringLiteral("create table %1 (id int primary key, %1 varchar(40) comment 'c\\n%2', "
                                "index %1 (%1)) comment = 't\\r\\n%2\\0'")
                     .arg(table,
                          QString(name)
                              .replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                              .replace(QLatin1Char('\''), QStringLiteral("''"))),
                 QStringLiteral("insert into %1 values (%2, 'v\\0\\n;-- %3'), (%2 + 100, null)")
                     .arg(table)
                     .arg(++n)
                     .arg(QString(name)
                              .replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                              .replace(QLatin1Char('\''), QStringLiteral("''")))});
        }
        // The canary goes last. m_source is taken right after setup and is the reference each copy
        // must match.
        m_tables = kHostileNames + QStringList{QStringLiteral("canary")};
        m_source = definitions(databaseName(), 0, m_tables);
    }

    // Every run logs to a file so that expectOneEntryPerLine() can read the log afterwards.
    std::unique_ptr<TMySQLDump> dump(TMySQLDumpTrgOptions options)
    {
        return makeDump(allOptions() | optionBit(toLogToFile) | options, m_tables);
    }

    // Every log line is one entry, whatever the names held.
    void expectOneEntryPerLine()
    {
        const QStringList lines
            = QString::fromUtf8(m_folder.read(QStringLiteral("dump.log"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        for (const QString& line : lines)
            EXPECT_TRUE(line.startsWith(QLatin1String("OK ")) && !line.contains(QLatin1Char('\n'))
                        && !line.contains(QLatin1Char('\r')))
                << line.toStdString();
    }

    QStringList m_tables;
    QStringList m_source;
};

} // namespace

// Both the extended and single-row inserts are written to a script and reloaded with the client.
TEST_F(DumpHostileNames, ScriptReloadsWithNothingButItsOwnStatements)
{
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended" : "single-row");
        testsupport::TempDatabase fresh(db(), QStringLiteral("dumphostile"));
        // Complete inserts name every column, these names too.
        auto engine = dump(optionBit(toDumpToFile) | optionBit(toCompleteInsert));
        // Clearing the extended-insert bit leaves every other option the helper set.
        if (!extended)
            engine->TargetOptions &= static_cast<TMySQLDumpTrgOptions>(~optionBit(toExtendedInsert));
        engine->TargetDatabase = fresh.name();
        EXPECT_TRUE(engine->Execute(false));
        expectOneEntryPerLine();
        EXPECT_EQ(loadWithClient(script()), QString());
        // The client reads a CR before an LF as a line's end, inside backticks too; the
        // copies below carry such a name whole.
        QStringList tables = m_tables;
        // Only "cr\r\nlf;\r\n#" contains CR followed by LF. "lone\rcr;\n\r#" has LF then CR, so it
        // stays in the comparison along with the canary.
        tables.removeIf([](const QString& name) { return name.contains(QLatin1String("\r\n")); });
        // Joined into one std::string so that a mismatch prints the full lists side by side.
        EXPECT_EQ(definitions(fresh.name(), 0, tables).join(QLatin1Char('\n')).toStdString(),
                  definitions(databaseName(), 0, tables).join(QLatin1Char('\n')).toStdString());
    }
}

// Copies send statements straight to a server with no client reading lines, so here every name is
// compared, including those with CR LF.
TEST_F(DumpHostileNames, CopiesToADatabaseAndToASecondServerRunNothingElse)
{
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumphostilecopy"));
    auto copy = dump(optionBit(toDumpToServer) | optionBit(toCompleteInsert));
    copy->Target().SetDatabaseName(fresh.name());
    copy->TargetDatabase = fresh.name();
    EXPECT_TRUE(copy->Execute(false));
    expectOneEntryPerLine();
    EXPECT_EQ(definitions(fresh.name(), 0, m_tables).join(QLatin1Char('\n')).toStdString(),
              m_source.join(QLatin1Char('\n')).toStdString());

    testsupport::SecondServer second(db());
    ASSERT_TRUE(second.started()) << "second server on port " << second.db().port;
    // No TargetDatabase is set here, and the result is read on the second server under the
    // source's name.
    auto other = dump(optionBit(toDumpToServer) | optionBit(toCreateDatabase));
    other->Target().SetPort(quint16(second.db().port));
    EXPECT_TRUE(other->Execute(false));
    expectOneEntryPerLine();
    EXPECT_EQ(definitions(databaseName(), second.db().port, m_tables).join(QLatin1Char('\n')).toStdString(),
              m_source.join(QLatin1Char('\n')).toStdString());
}

namespace {

// Objects written with their database in their heads, as the server keeps a
// trigger's: a copy or a script makes each in the database it loads into, never
// in the source's name, on this server or another that has a database of that name.
class DumpQualifiedHeads : public DumpDefinitions {
protected:
    // Every object is created with this database named in its head, as in "create trigger db.trg
    // before insert on db.t".
    void SetUpDatabase() override
    {
        const QString own = backticked(databaseName());
        run({QStringLiteral("create table %1.t (id int, v int)").arg(own),
             QStringLiteral("create trigger %1.trg before insert on %1.t for each row set new.v = 2").arg(own),
             QStringLiteral("create view %1.vq as select id from %1.t").arg(own),
             QStringLiteral("create procedure %1.pq() insert into t values (3, 3)").arg(own),
             QStringLiteral("create event %1.eq on schedule every 1 day disable do delete from t").arg(own)});
    }
    // The triggers of a database of a server, as "name on table".
    QStringList triggers(const QString& database, unsigned port)
    {
        // Queries information_schema on the given server and returns "trg on t" lines for that
        // database's triggers.
        return queryOn(port,
                       QStringLiteral("select concat(trigger_name, ' on ', event_object_table) from information_schema.triggers "
                                      "where trigger_schema = '%1'")
                           .arg(database),
                       QStringLiteral("information_schema"));
    }
};

} // namespace

// Loads the table t and the view vq with database creation on. Each case then checks that the
// trigger fires in the target database and that exactly one routine lives there.
TEST_F(DumpQualifiedHeads, EachObjectIsMadeInTheTargetDatabase)
{
    const QStringList all = {QStringLiteral("t"), QStringLiteral("vq")};
    const QStringList ours = {QStringLiteral("trg on t")};
    testsupport::SecondServer second(db());
    ASSERT_TRUE(second.started()) << "second server on port " << second.db().port;
    struct Case {
        const char* name;
        unsigned port;
        bool script;
        bool sourceNameThere;
    };
    const Case cases[] = {
        {"copy on this server", db().port, false, true},
        {"script reloaded on this server", db().port, true, true},
        {"copy to a server without the source's database", second.db().port, false, false},
        {"copy to a server with a database of the source's name", second.db().port, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On the second server, a database and table with the source's names give a head that
        // still names the source somewhere to land, and the test would then catch it.
        if (c.port != db().port && c.sourceNameThere) {
            // With a table of the same name.
            ASSERT_TRUE(second.db().exec("create database " + backticked(databaseName()).toUtf8()));
            ASSERT_TRUE(second.db().exec("create table t (id int, v int)", databaseName().toUtf8()));
        }
        // A separate target for each case, named after the case's index: the third case writes to
        // the source's name followed by "_to2".
        const QString target = databaseName() + QStringLiteral("_to%1").arg(int(&c - cases));
        auto dump
            = makeDump(allOptions() | optionBit(toCreateDatabase) | optionBit(c.script ? toDumpToFile : toDumpToServer), all);
        dump->Target().SetPort(quint16(c.port));
        dump->TargetDatabase = target;
        const platform::Outcome done = dump->Execute(false);
        EXPECT_TRUE(done.ok()) << done.reason().toStdString();
        if (c.script) {
            EXPECT_EQ(loadWithClient(script()), QString());
        }
        // The target holds exactly one trigger, on its own t.
        EXPECT_EQ(triggers(target, c.port), ours);
        // On this server the source keeps its own trg. On the second server the source's name must
        // hold no trigger, even in the case where it exists with a table t.
        EXPECT_EQ(triggers(databaseName(), c.port), c.port == db().port ? ours : QStringList()) << "the source's name untouched";
        // Inserting without v into the target's t must make the trigger set v to 2. This shows the
        // trigger sits on this table and not on the source's t.
        ASSERT_TRUE(c.port == db().port ? db().exec("insert into t (id) values (1)", target.toUtf8())
                                        : second.db().exec("insert into t (id) values (1)", target.toUtf8()));
        EXPECT_EQ(queryOn(c.port, QStringLiteral("select v from t"), target), QStringList{QStringLiteral("2")});
        // pq is the only routine created at setup (the event is not counted here), and it must be
        // in the target.
        EXPECT_EQ(
            queryOn(c.port,
                    QStringLiteral("select count(*) from information_schema.routines where routine_schema = '%1'").arg(target),
                    target),
            QStringList{QStringLiteral("1")});
        // Drops the case's target so that each case starts without it.
        ASSERT_TRUE(c.port == db().port ? db().exec("drop database " + target.toUtf8())
                                        : second.db().exec("drop database " + target.toUtf8()));
    }
}
