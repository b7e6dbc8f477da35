// A corpus of every kind of value, dumped and reloaded: the checksums must match.
#include "dumpfixture.h"

#include "mysqlaccess/dump/vxdumpstream.h"
#include "mysqlaccess/parser/mysqlparser.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;

namespace {

// Each engine gets its own corpus table, named `kinds <engine>`, so the same values are checked
// through MyISAM, Aria and InnoDB.
const QStringList kEngines = {QStringLiteral("MyISAM"), QStringLiteral("Aria"), QStringLiteral("InnoDB")};

// The table name holds a space and the engine's name, and the table comment holds both a double
// quote and a doubled single quote, so identifier and comment quoting are tested as well. The
// columns span binary, text in utf8mb4, cp1251, koi8r and gb2312, dates, unsigned and decimal
// numbers, bit, enum, set, time, year and geometry, and the table has a fulltext index and a
// prefix index.
QString corpusTable(const QString& engine)
{
    return QStringLiteral(
               "create table `kinds %1` (id int not null auto_increment primary key, bl blob, vb varbinary(20), "
               "bn binary(3), c char(5), vc varchar(20), tx text, ttx tinytext, mtx mediumtext, "
               "vc1251 varchar(20) character set cp1251, tx1251 text character set cp1251, "
               "vck varchar(20) character set koi8r, txk text character set koi8r, vcg varchar(4) character set gb2312, "
               "dz date, dtz datetime, "
               "ts timestamp null default null, u bigint unsigned, b bit(12), en enum('a','it''s','q\"x'), "
               "st set('x','y''z','w'), de decimal(30,10), dbl double, tm time, yr year, geo geometry, "
               "fulltext ft (tx), index pre (vc(5), c(2))) engine=%1 default charset=utf8mb4 "
               "comment='corpus \"%1\" it''s'")
        .arg(engine);
}

// Six rows per engine. The first sets every column to an edge value: zero dates,
// 18446744073709551615 (2^64 - 1), the most negative double, TIME -838:59:59 and YEAR 2155. The
// second sets the string columns to '' and the enum to its double-quote member. The third sets
// only id. The fourth holds the smallest normal double, zero and YEAR 1901. The last two hold
// undecodable bytes and '?' characters.
QStringList corpusRows(const QString& engine)
{
    // The quoted name is filled into every insert, so all six rows land in the matching engine's
    // table.
    const QString t = QStringLiteral("`kinds %1`").arg(engine);
    return {
        QStringLiteral("insert into %1 values (null, x'00010200ff', x'00', x'000100', 'abc', 'it''s  \\\\ \\n\\t x', "
                       "'text \\0 zero', 'tiny', 'medium', 'Привет мир', 'Съешь же ещё', 'Мир', 'Жёлтый', 'Ab', "
                       "'0000-00-00', '0000-00-00 00:00:00', '2038-01-19 03:14:07', 18446744073709551615, "
                       "b'101010101010', 'it''s', 'y''z,w', 12345678901234567890.0123456789, "
                       "-1.7976931348623157e308, '-838:59:59', 2155, ST_GeomFromText('POINT(1 2)'))")
            .arg(t),
        QStringLiteral("insert into %1 (bl, vb, bn, c, vc, tx, ttx, mtx, vc1251, tx1251, vck, txk, en, st) values "
                       "('', '', '', '', '', '', '', '', '', '', '', '', 'q\"x', '')")
            .arg(t),
        QStringLiteral("insert into %1 (id) values (null)").arg(t),
        QStringLiteral("insert into %1 (dbl, de, u, b, tm, yr) values (2.2250738585072014e-308, "
                       "-0.0000000001, 0, b'0', '00:00:00', 1901)")
            .arg(t),
        // Bytes of the column's character set that no Unicode character stands for.
        QStringLiteral("insert into %1 (vcg, tx1251, txk) values (x'41A2A1D7FE', x'98', x'41')").arg(t),
        QStringLiteral("insert into %1 (vcg, tx1251) values (x'3F', 'Ж?')").arg(t),
    };
}

// Builds the corpus once per test and keeps its checksums in m_source. Each test then dumps into a
// new database and compares that database's checksums with them.
class DumpRoundTrip : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        // Each pass creates the table, fills it and adds its name to m_tables, in the same order
        // used for every checksum list.
        for (const QString& engine : kEngines) {
            run({corpusTable(engine)});
            run(corpusRows(engine));
            m_tables << QStringLiteral("kinds ") + engine;
        }
        // Eight rows of one byte, char(i), followed by 102400 copies of a 3-byte pattern. That
        // gives 307201 bytes per row, or 614402 hex digits, so two such rows in one statement
        // would pass the cap.
        run({QStringLiteral("create table big (id int primary key, b longblob) engine=InnoDB")});
        for (int i = 0; i < 8; ++i)
            run({QStringLiteral("insert into big values (%1, concat(char(%1), repeat(unhex('00FF7F'), 102400)))").arg(i)});
        m_tables << QStringLiteral("big");
        // The source checksums, taken in m_tables order; every later comparison uses the same
        // table list, so the two lists line up entry by entry.
        m_source = checksums(databaseName(), m_tables);
        for (const QString& sum : m_source)
            ASSERT_FALSE(sum.endsWith(QLatin1Char('='))) << sum.toStdString();
    }

    // Table definitions with their create options plus the rows; extended turns on multi-row
    // inserts, and false gives one statement per row.
    static TMySQLDumpTrgOptions options(bool extended)
    {
        return optionBit(toCreateTables) | optionBit(toTableCreateOptions) | optionBit(toCreateRecords)
            | (extended ? optionBit(toExtendedInsert) : 0);
    }

    QStringList m_tables;
    QStringList m_source;
};

// Every statement of the script; those over the cap must be a single row.
void expectBoundedStatements(const QByteArray& script)
{
    // The script is split on CRLF, its line ending; SplitSQLStatements then regroups the lines in
    // place, and the loop below treats each element as one statement.
    QStringList lines = QString::fromUtf8(script).split(QStringLiteral("\r\n"));
    SplitSQLStatements(lines);
    for (const QString& statement : lines) {
        const qsizetype bytes = statement.toUtf8().size();
        // Only statements over the cap are checked. Each of them must hold exactly one " (", that
        // is, exactly one row.
        if (bytes > TMySQLDump::kMaxStatementBytes) {
            // Line breaks come out as blanks: each row starts with " (".
            EXPECT_EQ(statement.count(QStringLiteral(" (")), 1) << "statement of " << bytes << " bytes with several rows";
        }
    }
}

} // namespace

TEST_F(DumpRoundTrip, ByFileReloadedWithTheClient)
{
    // Every check runs once with multi-row inserts and once with one statement per row.
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended" : "single-row");
        // Each pass loads into its own new database, so what the second pass loads cannot mix with
        // what the first pass left.
        testsupport::TempDatabase fresh(db(), QStringLiteral("dumpreload"));
        auto dump = makeDump(options(extended) | optionBit(toDumpToFile), m_tables);
        dump->TargetDatabase = fresh.name();
        EXPECT_TRUE(dump->Execute(false));
        const QByteArray text = m_folder.read(QStringLiteral("dump.sql"));
        // The script is decoded as UTF-8; a replacement character would mean some bytes were not
        // valid UTF-8.
        EXPECT_FALSE(QString::fromUtf8(text).contains(QChar::ReplacementCharacter)) << "valid UTF-8 throughout";
        expectBoundedStatements(text);
        // A reader whose session takes no backslash escapes still reads every quote and backslash.
        EXPECT_EQ(loadWithClient(script(), {},
                                 {QStringLiteral("--init-command=set sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')")}),
                  QString());
        // Equal checksums for every table, engine by engine, in the same order as m_source.
        EXPECT_EQ(checksums(fresh.name(), m_tables), m_source);
        // Shown values from the InnoDB table in id order. Row one gives its cp1251 and koi8r text,
        // hex 00010200FF for the blob, and a non-null vb of 00. Row two gives empty strings with
        // vb not null. Rows three, four and six give nulls. Row five's koi8r byte reads back as A.
        EXPECT_EQ(query(QStringLiteral("select vc1251, txk, hex(bl), vb is null, hex(vb) from `kinds InnoDB` order by id"),
                        fresh.name()),
                  (QStringList{"Привет мир\tЖёлтый\t00010200FF\t0\t00", "\t\t\t0\t", "NULL\tNULL\tNULL\t1\tNULL",
                               "NULL\tNULL\tNULL\t1\tNULL", "NULL\tA\tNULL\t1\tNULL", "NULL\tNULL\tNULL\t1\tNULL"}));
    }
}

// The copy goes straight to the server, so both the target connection's database and
// TargetDatabase point at the new database, and no script is reloaded.
TEST_F(DumpRoundTrip, ByCopyToAnotherDatabase)
{
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended" : "single-row");
        testsupport::TempDatabase fresh(db(), QStringLiteral("dumpcopy"));
        auto dump = makeDump(options(extended) | optionBit(toDumpToServer), m_tables);
        dump->Target().SetDatabaseName(fresh.name());
        dump->TargetDatabase = fresh.name();
        EXPECT_TRUE(dump->Execute(false));
        EXPECT_EQ(checksums(fresh.name(), m_tables), m_source);
    }
}

// Only the rows of big are dumped, with no table definition, so every statement counted below is
// an insert.
TEST_F(DumpRoundTrip, ExtendedInsertsStopBeforeOneMebibyte)
{
    auto dump
        = makeDump(optionBit(toCreateRecords) | optionBit(toExtendedInsert) | optionBit(toDumpToFile), {QStringLiteral("big")});
    EXPECT_TRUE(dump->Execute(false));
    const QByteArray text = m_folder.read(QStringLiteral("dump.sql"));
    // Rows of 600 KiB of hex: one per statement, since two would pass the cap.
    EXPECT_EQ(text.count("insert  into big values \r\n"), 8);
    expectBoundedStatements(text);
}

// Rows larger than a statement may hold each close the statement before them and go
// alone; beside them the rows of `big`, two of which never fit one statement.
TEST_F(DumpRoundTrip, RowsLargerThanAStatementReloadTheSame)
{
    // Four rows, each 16 bytes × 65536 = 1048576 bytes plus i bytes of a second hash. In hex each
    // row is about 2 MiB, larger than any statement may be.
    run({QStringLiteral("create table large (id int primary key, b longblob) engine=InnoDB")});
    for (int i = 0; i < 4; ++i)
        run({QStringLiteral("insert into large values (%1, concat(repeat(unhex(md5(%1)), 65536), left(unhex(sha1(%1)), %1)))")
                 .arg(i)});
    const QStringList tables = {QStringLiteral("large"), QStringLiteral("big")};
    const QStringList source = checksums(databaseName(), tables);
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumplarge"));
    auto dump = makeDump(options(true) | optionBit(toDumpToFile), tables);
    dump->TargetDatabase = fresh.name();
    EXPECT_TRUE(dump->Execute(false));
    const QByteArray text = m_folder.read(QStringLiteral("dump.sql"));
    // One statement per row of large; the rows of big follow in the same script and are checked by
    // the same bound.
    EXPECT_EQ(text.count("insert  into large values \r\n"), 4);
    expectBoundedStatements(text);
    // An empty result from the client means the script loaded without error.
    EXPECT_EQ(loadWithClient(script()), QString());
    EXPECT_EQ(checksums(fresh.name(), tables), source);
}

// An ENUM with a member '' beside its error value (index 0, also shown as ''):
// the two are different values, and a reload or copy that turns one into the other
// changed the table; it either keeps them apart or says so.
TEST_F(DumpRoundTrip, AnEnumsErrorValueStaysApartFromItsEmptyMember)
{
    // With an empty sql_mode, 'zzz' is stored as the enum's error value (index 0) and '' as its
    // second member (index 2); the assertion below pins that 0, 2, 1 pattern before any dump.
    run({QStringLiteral("create table ee (id int primary key, k enum('a',''))"),
         QStringLiteral("set statement sql_mode = '' for insert into ee values (1, 'zzz'), (2, ''), (3, 'a')")});
    const QStringList tables{QStringLiteral("ee")};
    const QStringList source = checksums(databaseName(), tables);
    ASSERT_EQ(query(QStringLiteral("select k + 0 from ee order by id")), (QStringList{"0", "2", "1"}));
    // The same table goes through both a script reload and a direct copy.
    for (const bool toFile : {true, false}) {
        SCOPED_TRACE(toFile ? "by file" : "by copy");
        testsupport::TempDatabase fresh(db(), QStringLiteral("dumpenum"));
        auto dump = makeDump(options(true) | optionBit(toFile ? toDumpToFile : toDumpToServer), tables);
        if (!toFile)
            dump->Target().SetDatabaseName(fresh.name());
        dump->TargetDatabase = fresh.name();
        bool succeeded = false;
        // Execute may return false or throw; either outcome is allowed, but only a success
        // requires the indexes and checksums to match.
        try {
            succeeded = static_cast<bool>(dump->Execute(false));
        } catch (const Exception&) {
        }
        if (toFile) {
            // The script must load without error even when the dump reported failure.
            EXPECT_EQ(loadWithClient(script()), QString());
        }
        if (succeeded) {
            EXPECT_EQ(query(QStringLiteral("select k + 0 from ee order by id"), fresh.name()), (QStringList{"0", "2", "1"}));
            EXPECT_EQ(checksums(fresh.name(), tables), source);
        }
    }
}

// SHOW CREATE TABLE writes a default through the server's own character set: an
// emoji comes as '?' and a VARBINARY's byte 0xFF as no text. The script and the
// copy make each default as the source keeps it.
TEST_F(DumpRoundTrip, DefaultsComeAcrossAsTheSourceKeepsThem)
{
    // Defaults that survive a pass through the server's own character set poorly: a varbinary
    // 0x00FF, emoji in a utf8mb4 varchar and text, a latin1 'café', and a default with a real '?'.
    run({QStringLiteral("create table defs (id int primary key, b varbinary(8) default 0x00FF, "
                        "v varchar(10) default 'a😀', w varchar(10) character set latin1 default 'café', "
                        "q varchar(10) default 'why?', t text default 'x😀') default charset = utf8mb4")});
    // A left join on a false condition still yields one row, so default() reads every column's
    // default from defs without it needing any rows.
    const QString defaults = QStringLiteral("select hex(default(t.b)), hex(default(t.v)), hex(default(t.w)), "
                                            "hex(default(t.q)), hex(default(t.t)) from (select 1) o left join defs t on 0");
    const QStringList source = query(defaults, databaseName());
    // The source defaults are pinned in hex first, so a wrong source cannot make both sides
    // compare equal.
    ASSERT_EQ(source, QStringList{"00FF\t61F09F9880\t636166E9\t7768793F\t78F09F9880"});
    // The script path runs first, then the direct copy; each uses its own new database.
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "file");
        testsupport::TempDatabase fresh(db(), QStringLiteral("dumpdefaults"));
        auto dump = makeDump(options(false) | optionBit(copy ? toDumpToServer : toDumpToFile), {QStringLiteral("defs")});
        if (copy)
            dump->Target().SetDatabaseName(fresh.name());
        dump->TargetDatabase = fresh.name();
        EXPECT_TRUE(dump->Execute(false));
        if (!copy) {
            EXPECT_EQ(loadWithClient(script(), {}, {}), QString());
        }
        EXPECT_EQ(query(defaults, fresh.name()), source);
    }
}
