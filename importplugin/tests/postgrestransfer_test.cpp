/*
 * Runs whole transfers from the "Test PostgreSQL" data source into the private MySQL server, using
 * the TransferTest fixture's transfer, rows, log, errorLog and dump helpers. Each test first
 * builds its source tables with runPostgres, then transfers named tables and compares the target
 * rows, the log notes and the final overall line. Several tests pause the source or target server,
 * or end its sessions, from the progress callback. They check that the transfer stops with the
 * server named and keeps what it wrote before.
 */
#include "transferfixture.h"

#include "testsupport/peakmemory.h"
#include "testsupport/privatepostgres.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace {

using namespace ilquent;
using namespace ilquent::testing;

// Transfers from the tests' own PostgreSQL cluster; without it the test skips
// visibly, which tools/test counts as a failure.
class PostgresTransferTest : public TransferTest {
protected:
    void SetUp() override
    {
        // The base SetUp may already have skipped the test; nothing more is set up then.
        TransferTest::SetUp();
        if (IsSkipped())
            return;
        // postgres() starts the cluster on its first call in the process, and later tests reuse
        // it.
        if (!m_config->postgres())
            GTEST_SKIP() << "the tests' PostgreSQL cluster did not start: " << m_config->postgresFailure().toStdString();
    }
};

// PostgreSQL compares text byte for byte: keys that differ by case or a trailing
// blank each arrive, as do bytea keys.
TEST_F(PostgresTransferTest, KeysKeepApartWhatPostgresKeepsApart)
{
    // Four rows whose keys differ only by case, a trailing blank or an accent, in a varchar, a
    // text and a bytea key. All four must arrive, with none refused as a duplicate of another.
    m_config->runPostgres({QStringLiteral("drop table if exists codes"),
                           QStringLiteral("create table codes (code varchar(5) primary key, name text unique, b bytea unique, "
                                          "n integer)"),
                           QString::fromUtf8("insert into codes values ('A', 'x', '\\x41', 1), ('a', 'X', '\\x61', 2), "
                                             "('a ', 'x ', '\\x6120', 3), ('É', 'é', '\\x4120', 4)")});
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("codes")});
    EXPECT_EQ(errorLog(), QByteArray());
    // hex() compares the stored bytes rather than text under a collation; for instance, 'É' must
    // arrive as the UTF-8 bytes C3 89.
    EXPECT_EQ(dump(rows("select n, hex(code), hex(name), hex(b) from codes order by n")),
              dump({{text("1"), text("41"), text("78"), text("41")},
                    {text("2"), text("61"), text("58"), text("61")},
                    {text("3"), text("6120"), text("7820"), text("6120")},
                    {text("4"), text("C389"), text("C3A9"), text("4120")}}));
}

// Tables of every schema are offered, those outside the current one by their
// qualified name, and each is read from its own schema; names differing only in
// case are told apart. A target name taken already is chosen anew and named.
TEST_F(PostgresTransferTest, EverySchemaAndCaseOfATableNameIsReadFromItsOwnTable)
{
    // Two tables named konten (public and "Buch-Haltung"), and "Users" beside users, set up the
    // two target-name clashes the test checks.
    m_config->runPostgres({QStringLiteral("drop schema if exists \"Buch-Haltung\" cascade"),
                           QStringLiteral("drop table if exists konten, \"Users\", users"),
                           QStringLiteral("create schema \"Buch-Haltung\""),
                           QStringLiteral("create table konten (id integer primary key, nr text)"),
                           QStringLiteral("insert into konten values (1, 'public')"),
                           QStringLiteral("create table \"Buch-Haltung\".konten (id integer primary key, saldo numeric(10,2))"),
                           QStringLiteral("insert into \"Buch-Haltung\".konten values (1, 1.5), (2, 2.5), (3, 3.5)"),
                           QStringLiteral("create table \"Buch-Haltung\".buchungen (id integer)"),
                           QStringLiteral("insert into \"Buch-Haltung\".buchungen values (7), (8)"),
                           QStringLiteral("create table \"Users\" (id integer, big text)"),
                           QStringLiteral("insert into \"Users\" values (1, 'B'), (2, 'B')"),
                           QStringLiteral("create table users (id integer, small text)"),
                           QStringLiteral("insert into users values (1, 's'), (2, 's'), (3, 's')")});
    {
        odbc::Connection source;
        source.connect(QLatin1String(OdbcConfig::kPostgresDsn));
        Catalog catalog(source);
        // A table outside the current schema is listed as schema.table, unquoted when no part
        // holds a dot or a quote. Each of the five names must be present exactly as written.
        const QStringList names = catalog.tableNames();
        for (const char* name : {"konten", "Buch-Haltung.konten", "Buch-Haltung.buchungen", "Users", "users"})
            EXPECT_TRUE(names.contains(QLatin1String(name))) << name << " " << names.join(QLatin1Char(',')).toStdString();
    }
    // USERS matches Users and users only by case, so it alone is refused, with one error, while
    // the other five tables are copied.
    transfer(OdbcConfig::kPostgresDsn,
             {QStringLiteral("konten"), QStringLiteral("Buch-Haltung.konten"), QStringLiteral("Buch-Haltung.buchungen"),
              QStringLiteral("Users"), QStringLiteral("users"), QStringLiteral("USERS")});
    EXPECT_EQ(m_overall, finishedWithErrors(1)) << log().constData();
    EXPECT_EQ(errorLog(),
              QByteArray("Table USERS is not imported: the source has no table of that name, or several differing "
                         "only in case\r\n"));
    // The second table whose target name is taken gets a _2 suffix, and a note names the table it
    // clashed with.
    EXPECT_TRUE(log().contains("Note: table Buch-Haltung.konten: created as konten_2, as the target may not tell its name from "
                               "konten's\r\n"))
        << log().constData();
    EXPECT_TRUE(log().contains("Note: table users: created as users_2, as the target may not tell its name from Users's\r\n"))
        << log().constData();
    // Sums and concatenations show that each target was filled from its own source: konten_2 sums
    // 1.5 + 2.5 + 3.5 = 7.50, and buchungen sums 7 + 8 = 15.
    EXPECT_EQ(dump(rows("select (select group_concat(nr) from konten), (select sum(saldo) from konten_2), "
                        "(select sum(id) from buchungen), (select group_concat(big) from Users), "
                        "(select group_concat(small) from users_2)")),
              dump({{text("public"), text("7.50"), text("15"), text("B,B"), text("s,s,s")}}));
}

// Schemas and tables whose names hold dots, quotes, backticks and blanks: no two
// share a shown name (a part with a dot or a quote is shown quoted), and each is
// read from its own table.
TEST_F(PostgresTransferTest, NamesWithDotsAndQuotesNameOneTableEach)
{
    // "a.b".c and a."b.c" would both read a.b.c if their parts were joined unquoted. The third
    // schema and table mix a double quote, a backtick and blanks.
    m_config->runPostgres(
        {QStringLiteral("drop schema if exists \"a.b\" cascade"), QStringLiteral("drop schema if exists a cascade"),
         QStringLiteral("drop schema if exists \"q\"\"`s p\" cascade"), QStringLiteral("create schema \"a.b\""),
         QStringLiteral("create schema a"), QStringLiteral("create schema \"q\"\"`s p\""),
         QStringLiteral("create table \"a.b\".c (v text)"), QStringLiteral("insert into \"a.b\".c values ('ab.c')"),
         QStringLiteral("create table a.\"b.c\" (v text)"), QStringLiteral("insert into a.\"b.c\" values ('a.bc')"),
         QStringLiteral("create table \"q\"\"`s p\".\"t `x y\" (v text)"),
         QStringLiteral("insert into \"q\"\"`s p\".\"t `x y\" values ('quoted')")});
    QStringList names;
    {
        odbc::Connection source;
        source.connect(QLatin1String(OdbcConfig::kPostgresDsn));
        Catalog catalog(source);
        names = catalog.tableNames();
    }
    // Each shown name occurs once. A part holding a dot or a double quote is shown in double
    // quotes with the inner quote doubled; a part with only blanks and backticks, "t `x y", is
    // shown bare.
    for (const char* name : {"\"a.b\".c", "a.\"b.c\"", "\"q\"\"`s p\".t `x y"})
        EXPECT_EQ(names.count(QString::fromUtf8(name)), 1) << name << " " << names.join(QLatin1Char(',')).toStdString();
    // No bare a.b.c may appear, since it would name both tables at once.
    EXPECT_TRUE(names.filter(QStringLiteral("a.b.c")).isEmpty()) << names.join(QLatin1Char(',')).toStdString();
    transfer(OdbcConfig::kPostgresDsn,
             {QStringLiteral("\"a.b\".c"), QStringLiteral("a.\"b.c\""), QStringLiteral("\"q\"\"`s p\".t `x y")});
    // Each is made and filled from its own table, or named where MySQL takes no such name.
    const struct {
        const char* shown;
        const char* target;
        const char* value;
    } tables[] = {{"\"a.b\".c", "c", "ab.c"}, {"a.\"b.c\"", "b.c", "a.bc"}, {"\"q\"\"`s p\".t `x y", "t ``x y", "quoted"}};
    // A table whose name MySQL refuses only needs to be named in the error log. Any other must
    // hold its one value; its target name doubles the backtick so the select can quote it.
    for (const auto& table : tables) {
        if (errorLog().contains(QByteArray("Table ") + table.shown + " is not imported"))
            continue;
        EXPECT_EQ(dump(rows(QByteArray("select v from `") + table.target + "`")), dump({{text(table.value)}}))
            << table.shown << log().constData();
    }
}

// A source that stops answering (SIGSTOP) during its first read of a table ends the
// transfer once the silence has passed: the server is named, the tables read
// before stay in the target.
TEST_F(PostgresTransferTest, ASilentSourceEndsTheTransferNamedKeepingWhatCameBefore)
{
    // first_one holds 100 rows that are copied before the pause; frozen is the table whose read
    // meets the stopped server.
    m_config->runPostgres({QStringLiteral("drop table if exists first_one"), QStringLiteral("drop table if exists frozen"),
                           QStringLiteral("create table first_one (id integer primary key)"),
                           QStringLiteral("insert into first_one select generate_series(1, 100)"),
                           QStringLiteral("create table frozen (id integer primary key)"),
                           QStringLiteral("insert into frozen values (1)")});
    testsupport::PrivatePostgres& postgres = *m_config->postgres();
    // The silence is set to 4 seconds, the figure the expected message below quotes.
    m_engine.SilenceSeconds = 4;
    // Kept for the test's scope with a resume call, in case an assertion ends the test before the
    // explicit resume below.
    const ResumeLater resumeLater([&] { return postgres.resume(); });
    int reads = 0;
    bool paused = false;
    // The first "Retrieving table data" belongs to first_one, the second to frozen, so pausing
    // there stops the server during frozen's read. The third table, first_one again, is never
    // reached.
    m_onProgress = [&](const QString& table) {
        if (table == QLatin1String("Retrieving table data") && ++reads == 2)
            paused = postgres.pause();
    };
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("first_one"), QStringLiteral("frozen"), QStringLiteral("first_one")});
    // Resumed before the assertions, so the cluster answers again whatever they find.
    EXPECT_TRUE(postgres.resume());
    ASSERT_TRUE(paused);
    const QString silent = QStringLiteral("the source server 127.0.0.1:%1 (data source Test PostgreSQL) did not answer within 4 "
                                          "seconds")
                               .arg(postgres.port());
    EXPECT_EQ(m_overall, QStringLiteral("Stopped: %1; what was written before is kept (see %2)").arg(silent, logPath()));
    EXPECT_TRUE(errorLog().endsWith(
        QStringLiteral("Stopped: %1; the tables and rows written before it stay in the target\r\n").arg(silent).toUtf8()))
        << log().constData();
    EXPECT_EQ(dump(rows("select count(*) from first_one")), dump({{text("100")}}));
    // Only first_one is in the target: frozen, whose read went unanswered, is not there.
    EXPECT_EQ(dump(rows("show tables")), dump({{text("first_one")}}));
}

// A source whose server ends the session mid-read (pg_terminate_backend) ends the
// transfer there, the server named as for a silent one; no later table is tried.
TEST_F(PostgresTransferTest, ASourceSessionEndedMidReadStopsTheTransferNamed)
{
    // 25000 rows of about 1 kB each make the read of cut span several batches, so there is a third
    // batch to end the session at.
    m_config->runPostgres({QStringLiteral("drop table if exists cut"), QStringLiteral("drop table if exists later"),
                           QStringLiteral("create table cut (a integer, b text)"),
                           QStringLiteral("insert into cut select i, repeat('x', 1000) from generate_series(1, 25000) i"),
                           QStringLiteral("create table later (id integer primary key)"),
                           QStringLiteral("insert into later values (1)")});
    int batches = 0;
    // On the third batch, a separate connection ends every other session on the database, the
    // transfer's source session among them; pg_backend_pid spares the connection running the
    // statement.
    m_onProgress = [&](const QString& text) {
        if (text.startsWith(QLatin1String("Retrieving table data (batch")) && ++batches == 3)
            m_config->runPostgres({QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where pid <> "
                                                  "pg_backend_pid() and datname = current_database()")});
    };
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("cut"), QStringLiteral("later")});
    // Shows the read reached a third batch, so the session really was ended in mid-read.
    ASSERT_GE(batches, 3);
    const QString lost = QStringLiteral("the source server 127.0.0.1:%1 (data source Test PostgreSQL) closed the connection")
                             .arg(m_config->postgres()->port());
    EXPECT_EQ(m_overall, QStringLiteral("Stopped: %1; what was written before is kept (see %2)").arg(lost, logPath()));
    EXPECT_TRUE(errorLog().endsWith(
        QStringLiteral("Stopped: %1; the tables and rows written before it stay in the target\r\n").arg(lost).toUtf8()))
        << log().constData();
    // cut stays in the target as written before the break, and later is never created.
    EXPECT_EQ(dump(rows("show tables")), dump({{text("cut")}}));
}

TEST_F(PostgresTransferTest, ASilentTargetEndsAPostgresTransferTooKeepingItsRows)
{
    m_config->runPostgres({QStringLiteral("drop table if exists big"), QStringLiteral("create table big (a integer, b text)"),
                           QStringLiteral("insert into big select i, repeat('x', 1000) from generate_series(1, 25000) i")});
    // 25000 is the row count big was filled with above.
    transferIntoATargetThatFallsSilent(OdbcConfig::kPostgresDsn, QStringLiteral("big"), 25000);
}

// Each PostgreSQL value arrives as the source holds it, or is refused and named
// with its row: money as a decimal, a uuid as its text, an unbounded numeric, an
// oid, an interval and bit strings in columns that hold them; an infinite date or
// time is no MySQL value.
TEST_F(PostgresTransferTest, EveryPostgresValueArrivesExactlyOrIsNamed)
{
    // Row 1 holds the extremes: money's upper limit, infinity in each date and time column, a long
    // unbounded numeric, the largest oid, a negative interval and a 300-bit varbit. Row 2 holds
    // money's lower limit, minus infinity in d, and empty bit strings. Row 3 holds minus infinity
    // in both timestamps and 1e40. Row 4 is all NULLs.
    m_config->runPostgres(
        {QStringLiteral("drop table if exists vals"),
         QStringLiteral("create table vals (id integer primary key, m money, d date, ts timestamp, tz timestamptz, u uuid, "
                        "n numeric, n2 numeric(12,3), o oid, iv interval, vb varbit(8), b bit(3), vbu varbit)"),
         QStringLiteral("insert into vals values (1, 92233720368547758.07, 'infinity', 'infinity', 'infinity', "
                        "'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11', 123456789012345678901234567890.123456789, 123456789.125, "
                        "4294967295, '-123456 years -11 mons -123456 days -12345:59:59.999999', '10101010', "
                        "'101', repeat('1', 300)::varbit)"),
         QStringLiteral("insert into vals values (2, -92233720368547758.08, '-infinity', '2024-02-29 12:34:56.123456', "
                        "'2024-02-29 12:34:56.5+00', '00000000-0000-0000-0000-000000000000', 0.000001, -0.001, 0, '1 day', '', "
                        "'000', '')"),
         QStringLiteral("insert into vals values (3, 0, '2024-02-29', '-infinity', '-infinity', null, "
                        "1e40, null, null, null, null, null, null)"),
         QStringLiteral("insert into vals values (4, null, null, null, null, null, null, null, null, null, null, null, null)")});
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("vals")});
    // Seven values cannot be stored: the six infinite dates and times, and 1e40 in n. Each is
    // logged with its row and column, and written as NULL.
    EXPECT_EQ(m_overall, finishedWithErrors(7)) << log().constData();
    EXPECT_EQ(log(),
              QByteArray("Note: table vals, column m: money is created as decimal(19,2)\r\n"
                         "Note: table vals, column ts: timestamp is created as datetime(6); a datetime keeps every value "
                         "as it was read, in any time zone, without updating itself\r\n"
                         "Note: table vals, column tz: timestamptz is created as datetime(6); a datetime keeps every value "
                         "as it was read, in any time zone, without updating itself\r\n"
                         "Note: table vals, column u: uuid is created as varchar(36)\r\n"
                         "Note: table vals, column n: numeric is created as decimal(65,30)\r\n"
                         "Note: table vals, column o: oid is created as integer(10) unsigned\r\n"
                         "Note: table vals, column iv: interval is created as varchar(100)\r\n"
                         "Note: table vals, column vb: varbit is created as varchar(8)\r\n"
                         "Note: table vals, column b: bit is created as varchar(3)\r\n"
                         "Note: table vals, column vbu: varbit is created as longtext\r\n"
                         "Table vals, row 1, column d: the value 'infinity' cannot be stored; written as NULL\r\n"
                         "Table vals, row 1, column ts: the value 'infinity' cannot be stored; written as NULL\r\n"
                         "Table vals, row 1, column tz: the value 'infinity' cannot be stored; written as NULL\r\n"
                         "Table vals, row 2, column d: the value '-infinity' cannot be stored; written as NULL\r\n"
                         "Table vals, row 3, column ts: the value '-infinity' cannot be stored; written as NULL\r\n"
                         "Table vals, row 3, column tz: the value '-infinity' cannot be stored; written as NULL\r\n"
                         "Table vals, row 3, column n: the value 10000000000000000000000000000000000000000 cannot be stored; "
                         "written as NULL\r\n"))
        << log().constData();
    // The unbounded numeric arrives padded to the 30 decimals of decimal(65,30), as does 0.000001.
    // Money keeps two decimals, so 0 reads 0.00. The uuid arrives in lower case, and the
    // timestamptz 12:34:56.5+00 arrives as 12:34:56.500000.
    const QList<Row> expected = {
        {text("1"), text("92233720368547758.07"), std::nullopt, std::nullopt, std::nullopt,
         text("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"), text("123456789012345678901234567890.123456789000000000000000000000"),
         text("123456789.125"), text("4294967295"), text("-123456 years -11 mons -123456 days -12345:59:59.999999"),
         text("10101010"), text("101"), QByteArray(300, '1')},
        {text("2"), text("-92233720368547758.08"), std::nullopt, text("2024-02-29 12:34:56.123456"),
         text("2024-02-29 12:34:56.500000"), text("00000000-0000-0000-0000-000000000000"),
         text("0.000001000000000000000000000000"), text("-0.001"), text("0"), text("1 day"), text(""), text("000"), text("")},
        {text("3"), text("0.00"), text("2024-02-29"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {text("4"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(dump(rows("select * from vals order by id")), dump(expected));
}

// A column PostgreSQL declares without a length (varchar, json, jsonb, arrays)
// holds texts of any length; each arrives whole rather than as NULL.
TEST_F(PostgresTransferTest, UnsizedTextTypesKeepTheirLongValues)
{
    struct Case {
        const char* type;
        const char* value;
        QByteArray expected;
    };
    // The array text PostgreSQL gives for 500 sevens: {7,7,...,7}.
    QByteArray intArray = "{7";
    for (int i = 1; i < 500; ++i)
        intArray += ",7";
    intArray += '}';
    // The array text for 400 copies of ab: {ab,ab,...,ab}.
    QByteArray textArray = "{ab";
    for (int i = 1; i < 400; ++i)
        textArray += ",ab";
    textArray += '}';
    const std::vector<Case> cases = {
        {"varchar", "repeat('v', 1000)", QByteArray(1000, 'v')},
        {"json", "('\"' || repeat('j', 1000) || '\"')::json", '"' + QByteArray(1000, 'j') + '"'},
        {"jsonb", "('\"' || repeat('b', 1000) || '\"')::jsonb", '"' + QByteArray(1000, 'b') + '"'},
        {"integer[]", "array_fill(7, array[500])", intArray},
        {"text[]", "array_fill('ab'::text, array[400])", textArray},
    };
    QStringList columns;
    QStringList values;
    QByteArray select = "select id";
    Row expected = {text("1")};
    // Builds the column list, the insert values and the select in one pass, so column cN, its
    // value and its expected text share index N.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        columns << QStringLiteral("c%1 %2").arg(i).arg(QLatin1String(cases[i].type));
        values << QLatin1String(cases[i].value);
        select += ", c" + QByteArray::number(qsizetype(i));
        expected << cases[i].expected;
    }
    m_config->runPostgres(
        {QStringLiteral("drop table if exists unsized"),
         QStringLiteral("create table unsized (id integer primary key, %1)").arg(columns.join(QStringLiteral(", "))),
         QStringLiteral("insert into unsized values (1, %1)").arg(values.join(QStringLiteral(", ")))});
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("unsized")});
    EXPECT_EQ(errorLog(), QByteArray()) << log().constData();
    // All five long values must arrive whole, in the one row beside id 1.
    EXPECT_EQ(dump(rows(select + " from unsized")), dump({expected}));
}

// A key over a long text beside a wide number, or a partial or expression unique
// index, is made so that the table is created and no row the source holds is refused.
TEST_F(PostgresTransferTest, EveryKeyPostgresHoldsIsCreatedAndRefusesNoRow)
{
    // wide and wideblob put a long text or binary key part beside a wide number; their two rows
    // differ only in the first character of that part. In partial, rows 1 and 2 share a = 'x',
    // which partial_a allows only because b differs, and partial_lower is an index over an
    // expression.
    m_config->runPostgres({
        QStringLiteral("drop table if exists wide"),
        QStringLiteral("create table wide (n numeric, t text, primary key (n, t))"),
        QStringLiteral("insert into wide values (1, 'a' || repeat('x', 800)), (1, 'b' || repeat('x', 800))"),
        QStringLiteral("drop table if exists wideblob"),
        QStringLiteral("create table wideblob (n numeric(60,20), b bytea, primary key (n, b))"),
        QStringLiteral("insert into wideblob values (1, decode('01' || repeat('00', 3100), 'hex')), "
                       "(1, decode('02' || repeat('00', 3100), 'hex'))"),
        QStringLiteral("drop table if exists partial"),
        QStringLiteral("create table partial (id integer, a text, b integer)"),
        QStringLiteral("create unique index partial_a on partial (a) where b = 1"),
        QStringLiteral("create unique index partial_lower on partial (lower(a), id)"),
        QStringLiteral("insert into partial values (1, 'x', 1), (2, 'x', 2), (3, 'X', 2)"),
    });
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("wide"), QStringLiteral("wideblob"), QStringLiteral("partial")});
    EXPECT_EQ(errorLog(), QByteArray()) << log().constData();
    // Counts of 2, 2 and 3 mean every created table took every source row.
    EXPECT_EQ(dump(rows("select (select count(*) from wide), (select count(*) from wideblob), (select count(*) from partial)")),
              dump({{text("2"), text("2"), text("3")}}));

    // A name with a quote and a backslash is asked about as it is (the log shows the backslash doubled).
    m_config->runPostgres({
        QStringLiteral("drop table if exists \"p'a\\r\""),
        QStringLiteral("create table \"p'a\\r\" (a text, b integer)"),
        QStringLiteral("create unique index \"p'a\\r_a\" on \"p'a\\r\" (a) where b = 1"),
        QStringLiteral("insert into \"p'a\\r\" values ('x', 1), ('x', 2)"),
    });
    // The table name holds a quote and a backslash, and it must reach the catalogue as it is.
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("p'a\\r")});
    EXPECT_EQ(errorLog(), QByteArray()) << log().constData();
    // Each "\\\\" in the C++ literal is the two backslashes the log shows. The partial unique
    // index is made as a plain index, so both 'x' rows arrive.
    EXPECT_TRUE(log().contains("Note: table p'a\\\\r, key p'a\\\\r_a: created not unique")) << log().constData();
    EXPECT_EQ(dump(rows("select count(*) from `p'a\\r`")), dump({{text("2")}}));
}

// A table's rows go while they are read: a table of 200 MB from PostgreSQL does not
// pass through memory whole (its driver would fetch the whole result at once).
TEST_F(PostgresTransferTest, ALargePostgresTableIsReadInBoundedMemory)
{
    // 100000 rows, each 64 MD5 hex digests of 32 characters (2048 characters), give 204800000
    // characters, about 200 MB.
    m_config->runPostgres(
        {QStringLiteral("drop table if exists large"), QStringLiteral("create table large (id integer primary key, t text)"),
         QStringLiteral("insert into large select i, repeat(md5(i::text), 64) from generate_series(1, 100000) i")});
    // Drops a target table left over from an earlier run before the measuring starts.
    rows("drop table if exists large");
    const testsupport::MemoryGrowth growth;
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("large")});
    EXPECT_EQ(errorLog(), QByteArray()) << log().constData();
    EXPECT_EQ(dump(rows("select count(*), sum(length(t)) from large")), dump({{text("100000"), text("204800000")}}));
    const qint64 grown = growth.peakKibibytes();
    ASSERT_GE(grown, 0);
    // Peak growth must stay below 64 MiB (65536 KiB), far under the table's 200 MB, so the rows
    // cannot have been held in memory whole.
    EXPECT_LT(grown, 64 * 1024);
}

// A source that is busy rather than silent (its statement waits on a lock another
// session holds a little past the silence) is not cut: its rows arrive.
TEST_F(PostgresTransferTest, ASourceWaitingOnALockIsNotTakenForSilent)
{
    m_config->runPostgres({QStringLiteral("drop table if exists locked"),
                           QStringLiteral("create table locked (id integer primary key)"),
                           QStringLiteral("insert into locked select generate_series(1, 10)")});
    // A second session takes an access exclusive lock inside an open transaction, so the
    // transfer's read of locked waits until that session commits.
    odbc::Connection holder;
    holder.connect(QLatin1String(OdbcConfig::kPostgresDsn));
    for (const char* sql : {"begin", "lock table locked in access exclusive mode"}) {
        odbc::Statement statement(holder);
        statement.execDirect(QLatin1String(sql));
    }
    // Commits after 6 seconds, past the 4-second silence, from another thread, while the transfer
    // on this thread waits on the lock.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::seconds(6));
        odbc::Statement statement(holder);
        statement.execDirect(QStringLiteral("commit"));
    });
    m_engine.SilenceSeconds = 4;
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("locked")});
    // Joined before the checks, so the commit has run and the thread no longer uses holder.
    release.join();
    EXPECT_EQ(errorLog(), QByteArray()) << log().constData();
    EXPECT_EQ(dump(rows("select count(*) from locked")), dump({{text("10")}}));
}

// A target that takes the connection and then says nothing, before the transfer
// has its connection, ends the run within the silence as it does later on.
TEST_F(PostgresTransferTest, ATargetSilentBeforeItsConnectionEndsTheRunWithinTheSilence)
{
    m_config->runPostgres({QStringLiteral("drop table if exists small"),
                           QStringLiteral("create table small (id integer primary key)"),
                           QStringLiteral("insert into small values (1)")});
    // A second MySQL server of the tests' own serves as the target, so it can be paused without
    // stopping the private server.
    testsupport::SecondServer second(m_config->db());
    ASSERT_TRUE(second.started());
    const testsupport::TempDatabase target(second.db(), QStringLiteral("ilq"));
    configure(m_server, second.db(), target.name());
    m_engine.SilenceSeconds = 4;
    const ResumeLater resumeLater([&] { return second.resume(); });
    // Paused before the transfer starts, so the transfer meets a target that says nothing from its
    // first connection on.
    ASSERT_TRUE(second.pause());
    QElapsedTimer timer;
    timer.start();
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("small")});
    const qint64 took = timer.elapsed();
    EXPECT_TRUE(second.resume());
    // The run must have stopped within 8 seconds, twice the 4-second silence, and with a "Stopped:
    // " overall line.
    EXPECT_LT(took, 8000) << m_overall.toStdString();
    EXPECT_TRUE(m_overall.startsWith(QStringLiteral("Stopped: "))) << m_overall.toStdString();
}

} // namespace
