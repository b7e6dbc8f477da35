/*
 * Drives the import end to end against live servers: each test fills a SQLite file or a MariaDB
 * source database, runs transfer() for named tables, then checks the final status text in
 * m_overall, the log, the error log and the rows the target server now holds. Source tables come
 * from m_config->resetSqlite, from the sqlite3 command-line client, or from query() on the MariaDB
 * source; the target is read back with rows(). m_onProgress receives each progress text, which
 * lets a test stop the engine, kill connections or change the source file at a chosen batch. An
 * optional hook given to transfer() edits m_engine's read catalog and calls Convert again.
 */
#include "transferfixture.h"

#include "importplugin/catalog.h"
#include "importplugin/odbc/odbc.h"
#include "importplugin/toc2my.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/names/mysqlnames.h"
#include "testsupport/demoschema.h"
#include "testsupport/hardnames.h"
#include "testsupport/scriptedmysqlclient.h"
#include "testsupport/testaccess.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ilquent;
using namespace ilquent::testing;

// One table with each kind of value the first test checks: a quote inside a name, an empty text
// and blob, Cyrillic text with a newline and double quotes, dates at both ends of a 32-bit time, a
// negative cent, a real near the double's limit, and a row of NULLs. The unique index named
// "primary" on id is what becomes the target's PRIMARY KEY.
const QStringList kCustomers = {
    QStringLiteral("create table customers (id integer not null, name varchar(40), note text, photo blob, "
                   "born date, seen timestamp, amount numeric(10,2), score real)"),
    QStringLiteral("create unique index customers_name on customers(name)"),
    QStringLiteral("create unique index \"primary\" on customers(id)"),
    QStringLiteral("insert into customers values (1, 'O''Brien', '', x'', '1970-01-01', '2024-02-29 13:45:10', "
                   "12.34, 0.1)"),
    QString::fromUtf8("insert into customers values (2, 'Сергей Иванов', 'Ёж\nи \"ящик\"', x'00ff00', "
                      "'2038-12-31', '1969-07-20 20:17:40', -0.01, -1.5e300)"),
    QStringLiteral("insert into customers values (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
};

// Copies kCustomers from SQLite and compares every value, the notes for each widened type, and the
// keys of the created table.
TEST_F(TransferTest, CopiesSqliteTablesValueByValue)
{
    // Rebuilds the SQLite file from the statements, so each test starts from only its own tables.
    m_config->resetSqlite(kCustomers);
    // The table is asked for as CUSTOMERS while it was created as customers; the notes and queries
    // below use the lower-case name, so the request matches regardless of case.
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("CUSTOMERS")});
    // A run whose only log lines are notes ends as finishedWithNotes(); the log is printed when
    // the check fails.
    EXPECT_EQ(m_overall, finishedWithNotes()) << log().constData();
    EXPECT_EQ(m_table, QStringLiteral("Transfer finished"));
    // Every change of a column's type is named, values whole.
    EXPECT_EQ(log(),
              QByteArray("Note: table customers, column id: integer is created as bigint\r\n"
                         "Note: table customers, column note: text is created as longtext\r\n"
                         "Note: table customers, column photo: blob is created as longblob\r\n"
                         "Note: table customers, column seen: timestamp is created as datetime(6)\r\n"
                         "Note: table customers, column amount: numeric(10,2) is created as double\r\n"))
        << log().constData();

    // hex(photo) turns the blob into text so empty and binary values can be compared; the
    // timestamp comes back with six fractional digits because the column is created as
    // datetime(6).
    const QList<Row> got = rows("select id, name, note, hex(photo), born, seen, amount, score from customers order by id");
    const QList<Row> expected = {
        {text("1"), text("O'Brien"), text(""), text(""), text("1970-01-01"), text("2024-02-29 13:45:10.000000"), text("12.34"),
         text("0.1")},
        {text("2"), text("Сергей Иванов"), text("Ёж\nи \"ящик\""), text("00FF00"), text("2038-12-31"),
         text("1969-07-20 20:17:40.000000"), text("-0.01"), text("-1.5e300")},
        {text("3"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    // Rows are compared through dump() so a mismatch shows both tables as text, and NULL
    // (std::nullopt) stays distinct from an empty string.
    EXPECT_EQ(dump(got), dump(expected));
    const QList<Row> create = rows("show create table customers");
    ASSERT_EQ(create.size(), 1);
    // The second column of show create table is the statement text; the unique index on id, named
    // "primary" in the source, must come out as the primary key.
    EXPECT_TRUE(create[0][1]->contains("PRIMARY KEY (`id`)")) << create[0][1]->constData();
    EXPECT_TRUE(create[0][1]->contains("UNIQUE KEY `customers_name` (`name`)")) << create[0][1]->constData();
    // Nothing may remain in the temporary folder after a finished run.
    EXPECT_TRUE(temporaryFolderFiles().isEmpty());
}

// What a column's type loses on the way is mended where the target can keep it, and
// what changes is named in the log: SQLite's rowid alias stays a key that is never
// NULL; a timestamp becomes a datetime, which holds all its values in any time zone.
TEST_F(TransferTest, ATypeThatChangesOnTheWayIsMendedOrNamed)
{
    // SQLite's driver reports decimal(10,3) as a varchar(3), which would hold no such value.
    m_config->resetSqlite({QStringLiteral("create table rowids (id integer primary key, name text, price decimal(10,3))"),
                           QStringLiteral("insert into rowids (name, price) values ('a', 1234567.125), ('b', '12.5')")});
    // The rowid alias id is reported nullable by the catalog yet arrives NOT NULL, because a
    // primary key column cannot hold NULL in the target.
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("rowids")});
    const QList<Row> create = rows("show create table rowids");
    ASSERT_EQ(create.size(), 1);
    EXPECT_TRUE(create[0][1]->contains("`id` bigint(20) NOT NULL")) << create[0][1]->constData();
    EXPECT_TRUE(create[0][1]->contains("PRIMARY KEY (`id`)")) << create[0][1]->constData();
    // Both prices arrive whole even though one was inserted as a number and one as text, because
    // the column became longtext.
    EXPECT_EQ(dump(rows("select id, name, price from rowids order by id")),
              dump({{text("1"), text("a"), text("1234567.125")}, {text("2"), text("b"), text("12.5")}}));
    // The final text names the log path, since notes were written there.
    EXPECT_EQ(m_overall, QStringLiteral("Finished; changed column types are named in ") + logPath());
    EXPECT_EQ(log(),
              QByteArray("Note: table rowids, column id: integer is created as bigint; nullable in the source's catalog, "
                         "created NOT NULL as the primary key\r\n"
                         "Note: table rowids, column name: text is created as longtext\r\n"
                         "Note: table rowids, column price: decimal(10,3) is created as longtext\r\n"))
        << log().constData();
}

// SQLite reads 1e999 and -1e999 as infinities, which the target's numeric columns cannot hold;
// both rows still arrive with that value NULL, and the Cyrillic table and column names survive.
TEST_F(TransferTest, NonAsciiColumnsAndInfiniteRealsKeepTheirRows)
{
    // The table name is unquoted and the column name quoted; both are read back below in backticks
    // under the same names.
    m_config->resetSqlite({QString::fromUtf8("create table люди (id integer not null, \"имя\" varchar(20), вес real)"),
                           QString::fromUtf8("insert into люди values (1, 'Жёлтый', 1e999), (2, 'Ёж', -1e999), (3, 'ok', 2.5)")});
    transfer(OdbcConfig::kSqliteDsn, {QString::fromUtf8("люди")});
    EXPECT_EQ(dump(rows("select id, `имя`, `вес` from `люди` order by id")),
              dump({{text("1"), text("Жёлтый"), std::nullopt},
                    {text("2"), text("Ёж"), std::nullopt},
                    {text("3"), text("ok"), text("2.5")}}));
    // Each value that could not be stored is one error, named by table, row and column.
    EXPECT_EQ(m_overall, finishedWithErrors(2)) << log().constData();
    // Row numbers count from 1 in source order, so the row holding 1e999 is row 1 and its value is
    // logged as inf.
    EXPECT_TRUE(log().contains("Table люди, row 1, column вес: the value inf cannot be stored; written as NULL"))
        << log().constData();
    EXPECT_TRUE(log().contains("Table люди, row 2, column вес: the value -inf cannot be stored")) << log().constData();
}

// Tables and columns whose names MySQL would misread bare are created, filled and
// read back under their own names.
TEST_F(TransferTest, HardNamesKeepTheirTablesAndColumns)
{
    // Every name in the shared list gets a table of its own, a column of the same name, a unique
    // index whose name adds " key", and one row (7, 'x').
    const QStringList& names = testsupport::hardNames();
    QStringList script;
    for (const QString& name : names) {
        // Double quotes make SQLite take each name literally, whatever characters it holds.
        const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
        script << QStringLiteral("create table ") + quoted + QStringLiteral(" (") + quoted
                + QStringLiteral(" integer not null, v varchar(10))")
               << QStringLiteral("create unique index ") + QLatin1Char('"') + name + QStringLiteral(" key\" on ") + quoted
                + QLatin1Char('(') + quoted + QLatin1Char(')')
               << QStringLiteral("insert into ") + quoted + QStringLiteral(" values (7, 'x')");
    }
    m_config->resetSqlite(script);
    // The whole list of names is passed as the tables to transfer, so all of them are copied in
    // one run.
    transfer(OdbcConfig::kSqliteDsn, names);
    EXPECT_EQ(m_overall, finishedWithNotes()) << log().constData();
    // Notes for widened types are allowed, but the error log must be empty: no name was refused or
    // broken.
    EXPECT_EQ(errorLog(), QByteArray());
    for (const QString& name : names) {
        // BacktickedName quotes the name for the target so the read-back query asks for exactly
        // that table and column.
        const QByteArray quoted = mysqlaccess::BacktickedName(name).toUtf8();
        EXPECT_EQ(dump(rows("select " + quoted + ", v from " + quoted)), dump({{text("7"), text("x")}})) << qPrintable(name);
    }
}

// Values at the limits of MariaDB types pass through the MariaDB ODBC driver exactly: the largest
// unsigned 64-bit integer 18446744073709551615 (2^64 - 1), a 30-digit decimal with 10 places, the
// largest and smallest normal doubles, cp1251 text, and bit(1).
TEST_F(TransferTest, CopiesMariaDbValuesExactlyThroughItsDriver)
{
    // The MariaDB source is a separate database on the same server connection as m_config->db();
    // query() runs each statement with that database named.
    const QByteArray source = m_config->mariaDbSource().toUtf8();
    // The source table is dropped first because the source database survives between tests, unlike
    // the SQLite file.
    query(m_config->db(), "drop table if exists nums", source);
    query(m_config->db(),
          "create table nums (id int not null, u bigint unsigned, d decimal(30,10), f double, "
          "t varchar(20) character set cp1251, b bit(1), primary key (id))",
          source);
    query(m_config->db(),
          "insert into nums values (1, 18446744073709551615, 12345678901234567890.0123456789, "
          "1.7976931348623157e308, 'Привет', 1), (2, 0, -0.0000000001, -2.2250738585072014e-308, '', 0), "
          "(3, null, null, null, null, null)",
          source);
    transfer(OdbcConfig::kMariaDbDsn, {QStringLiteral("nums")});
    EXPECT_EQ(m_overall, finishedWithNotes()) << log().constData();
    EXPECT_EQ(errorLog(), QByteArray());
    const QList<Row> expected = {
        {text("1"), text("18446744073709551615"), text("12345678901234567890.0123456789"), text("1.7976931348623157e308"),
         text("Привет"), text("1")},
        {text("2"), text("0"), text("-0.0000000001"), text("-2.2250738585072014e-308"), text(""), text("0")},
        {text("3"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    // The target's values are compared as text, so even one lost digit of the decimal or the
    // double makes the test fail.
    EXPECT_EQ(dump(rows("select id, u, d, f, t, b from nums order by id")), dump(expected));
}

// A key's text that the source keeps apart by case or by a trailing blank is kept
// apart in the target: SQLite compares bytes, as does a MariaDB _bin or _cs column,
// and a _ci column of utf8 keeps its own collation. Every source row arrives.
TEST_F(TransferTest, KeysKeepApartWhatTheSourceKeepsApart)
{
    // Five rows whose keys differ only by case, a trailing blank or accent; a case- or
    // accent-blind key in the target would refuse some of them, and the hex read-back shows each
    // arrives byte for byte ('A' as 41, 'a ' as 6120, 'É' as C389).
    m_config->resetSqlite({QStringLiteral("create table codes (code text primary key, name varchar(10) unique, n integer)"),
                           QString::fromUtf8("insert into codes values ('A', 'x', 1), ('a', 'X', 2), ('a ', 'x ', 3), "
                                             "('É', 'é', 4), ('é', 'É', 5)")});
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("codes")});
    EXPECT_EQ(errorLog(), QByteArray());
    EXPECT_EQ(dump(rows("select n, hex(code), hex(name) from codes order by n")),
              dump({{text("1"), text("41"), text("78")},
                    {text("2"), text("61"), text("58")},
                    {text("3"), text("6120"), text("7820")},
                    {text("4"), text("C389"), text("C3A9")},
                    {text("5"), text("C3A9"), text("C389")}}));

    // bacula's Status, keyed by a binary one-letter state, and columns of each kind of collation.
    const QByteArray source = m_config->mariaDbSource().toUtf8();
    // The same check from a MariaDB source, with a binary one-letter primary key and one unique
    // column for each kind of collation.
    query(m_config->db(), "drop table if exists Status", source);
    query(m_config->db(),
          "create table Status (JobStatus char(1) binary not null, JobStatusLong blob, cs varchar(5) character set latin1 "
          "collate latin1_general_cs, ci varchar(5) character set utf8mb4 collate utf8mb4_unicode_ci, sw varchar(5) "
          "character set latin1 collate latin1_swedish_ci, primary key (JobStatus), unique (cs), unique (ci), unique (sw))",
          source);
    // Each unique column holds values a different collation could merge: 'a' and 'A' in the
    // case-sensitive column, 'a', 'ä', 'o' and 'ö' in the Swedish one.
    query(m_config->db(),
          QString::fromUtf8("insert into Status values ('A', 'Canceled by user', 'a', 'x', 'a'), ('a', 'SD despooling "
                            "attributes', 'A', 'y', 'ä'), ('C', 'Created, not yet running', 'b', 'z', 'o'), ('c', 'Waiting "
                            "for client resource', 'B', null, 'ö')")
              .toUtf8(),
          source);
    transfer(OdbcConfig::kMariaDbDsn, {QStringLiteral("Status")});
    EXPECT_EQ(errorLog(), QByteArray());
    // The target's rows are checked against the source's own; sw is converted to utf8mb4 in the
    // source query so its hex matches the UTF-8 bytes the target stores, and rows are ordered by
    // the long status text, which both sides hold alike.
    EXPECT_EQ(dump(rows("select JobStatus, cs, ci, hex(sw) from Status order by JobStatusLong")),
              dump(query(m_config->db(),
                         "select JobStatus, cs, ci, hex(convert(sw using utf8mb4)) from Status order by "
                         "JobStatusLong",
                         source)));
    // The created collations: the binary key becomes utf8mb4_bin, the case-sensitive and Swedish
    // columns utf8mb4_nopad_bin, which also keeps a trailing blank apart, and the utf8mb4 _ci
    // column keeps its own collation.
    const QList<Row> columns = rows("select COLUMN_NAME, COLLATION_NAME from information_schema.COLUMNS where TABLE_SCHEMA = "
                                    "database() and TABLE_NAME = 'Status' and COLLATION_NAME is not null order by 1");
    EXPECT_EQ(dump(columns),
              dump({{text("ci"), text("utf8mb4_unicode_ci")},
                    {text("cs"), text("utf8mb4_nopad_bin")},
                    {text("JobStatus"), text("utf8mb4_bin")},
                    {text("sw"), text("utf8mb4_nopad_bin")}}));
}

// The name is "long name " (10 characters) plus 60 x's, 70 in all; the source table is read under
// its full name and created in the target cut to its first 64 characters, MySQL's limit for a
// table name.
TEST_F(TransferTest, ALongSourceNameIsReadWholeAndWrittenCut)
{
    const QString name = QStringLiteral("long name ") + QString(60, QLatin1Char('x'));
    m_config->resetSqlite(
        {QStringLiteral("create table \"%1\" (a integer)").arg(name), QStringLiteral("insert into \"%1\" values (7)").arg(name)});
    transfer(OdbcConfig::kSqliteDsn, {name});
    EXPECT_EQ(m_overall, finishedWithNotes()) << log().constData();
    EXPECT_EQ(errorLog(), QByteArray());
    const QByteArray cut = name.left(64).toUtf8();
    EXPECT_EQ(dump(rows("select a from `" + cut + "`")), dump({{text("7")}}));
}

// A column type the conversion cannot map leaves an empty type in the create statement; the create
// fails, and then each of the two inserts fails on the missing table, 1 + 2 = 3 errors.
TEST_F(TransferTest, AnUnmappedTypeFailsItsCreateAndEveryRow)
{
    m_config->resetSqlite({QStringLiteral("create table odd (a integer, b varchar(5))"),
                           QStringLiteral("insert into odd values (1, 'x')"), QStringLiteral("insert into odd values (2, 'y')")});
    // The hook runs after the source catalog is read; changing DataType alone is not enough, so it
    // calls Convert again for the change to reach the generated statements.
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("odd")}, [this] {
        // As a column of a type code the map does not know.
        m_engine.Sources[0].Columns[1].DataType = 42;
        m_engine.Convert();
    });
    EXPECT_EQ(m_overall, finishedWithErrors(3));
    // Error 1146 names the table as database.table, so the expected text is built from the
    // target's database name.
    const QString table = m_target->name() + QStringLiteral(".odd");
    const QByteArray expected
        = "1064 - You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server "
          "version for the right syntax to use near ')' at line 1 - Error executing statement: "
          "\"create table odd (a bigint, b );\"\r\n"
          "1146 - Table '"
        + table.toUtf8()
        + "' doesn't exist - Error executing statement: "
          "\"insert into odd values (1, 'x') ;\"\r\n"
          "1146 - Table '"
        + table.toUtf8()
        + "' doesn't exist - Error executing statement: "
          "\"insert into odd values (2, 'y') ;\"\r\n";
    EXPECT_EQ(errorLog(), expected);
}

// The first of two tables is made to look as if its columns could not be read; it becomes one
// error naming the catalog's reason, and the second table is still copied.
TEST_F(TransferTest, ATableWithoutColumnsIsNamedAndCounted)
{
    m_config->resetSqlite({QStringLiteral("create table empty (a integer)"), QStringLiteral("create table kept (a integer)"),
                           QStringLiteral("insert into kept values (1)")});
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("empty"), QStringLiteral("kept")}, [this] {
        // As a catalog that could not give the columns.
        m_engine.Sources[0].Columns.Clear();
        // The text of CatalogError is shown in parentheses in the logged line.
        m_engine.Sources[0].CatalogError = QStringLiteral("HY000 - no such table");
        m_engine.Convert();
    });
    EXPECT_EQ(m_overall, finishedWithErrors(1));
    EXPECT_EQ(errorLog(),
              QByteArray("Table empty is not imported: the source's catalog gives no columns for it "
                         "(HY000 - no such table)\r\n"));
    EXPECT_EQ(dump(rows("select a from kept")), dump({{text("1")}}));
}

// A table that already exists in the target stays as it was: the create fails with 1050 (one
// error), and the source row is then added next to the old row.
TEST_F(TransferTest, AnExistingTableReceivesTheRows)
{
    m_config->resetSqlite(
        {QStringLiteral("create table items (a integer, b varchar(5))"), QStringLiteral("insert into items values (1, 'x')")});
    // rows() runs on the target database, so this table is there before the transfer starts.
    rows("create table items (a int, b varchar(5))");
    rows("insert into items values (0, 'old')");
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("items")});
    EXPECT_EQ(m_overall, finishedWithErrors(1));
    EXPECT_TRUE(errorLog().startsWith("1050 - Table 'items' already exists - Error executing statement: \"create table items"))
        << log().constData();
    EXPECT_EQ(dump(rows("select a, b from items order by a")), dump({{text("0"), text("old")}, {text("1"), text("x")}}));
}

// A plain file is put where the log's path expects a folder, so the log cannot be created; the run
// ends with that as its only error and creates no table.
TEST_F(TransferTest, ALogThatCannotBeMadeStopsTheTransferWithOneError)
{
    m_config->resetSqlite({QStringLiteral("create table items (a integer)")});
    QFile blocker(m_state.path() + QStringLiteral("/quarim"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("items")});
    // "Not a directory" is the system's text for a path that passes through a file.
    EXPECT_EQ(m_overall, QStringLiteral("Finished with 1 error (the log %1 cannot be written: Not a directory)").arg(logPath()));
    EXPECT_TRUE(rows("show tables").isEmpty());
}

// A target that cannot be reached ends the transfer at once, with the client
// library's reason said once, in the log and in the final text: not one error a row.
TEST_F(TransferTest, AnUnreachableTargetStopsAtTheFirstFailureWithItsReason)
{
    // 5000 rows, so that a run that kept going would fail once per row instead of stopping.
    QStringList script = {QStringLiteral("create table big (a integer, b varchar(10))")};
    script.append(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
                                 "insert into big select i, 'row' from n"));
    m_config->resetSqlite(script);
    // A port that was free a moment ago: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    // The target's connection settings are pointed at that port before the transfer.
    m_server.SetHost(QStringLiteral("127.0.0.1"));
    m_server.SetPort(ntohs(address.sin_port));

    // The table is asked for twice; the single line of log checked below shows the transfer
    // stopped before the second.
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("big"), QStringLiteral("big")});
    // The reason starts with the user and host of the failed connection and client error 2002.
    const QString reason = QStringLiteral("Could not connect using: %1@127.0.0.1 (2002 - ").arg(m_config->db().user);
    EXPECT_TRUE(m_overall.startsWith(QStringLiteral("Stopped: the target server cannot be reached: ") + reason))
        << m_overall.toStdString();
    EXPECT_TRUE(m_overall.contains(QLatin1String("Can't connect"))) << m_overall.toStdString();
    // Exactly one line in the log: the connection failure, not one failure per statement or row.
    EXPECT_EQ(log().count('\n'), 1) << log().constData();
    EXPECT_TRUE(log().startsWith(("The target server cannot be reached; the transfer stops: " + reason).toUtf8()))
        << log().constData();
}

// A target that stops answering half-way (SIGSTOP) ends the transfer once the silence
// has passed: the server is named in the log and the last line, and the rows sent
// before stay.
TEST_F(TransferTest, ASilentTargetEndsTheTransferNamedKeepingItsRows)
{
    // Rows of about 1 KiB: each statement of about 1 MiB holds some thousand of them.
    m_config->resetSqlite({QStringLiteral("create table big (a integer, b text)"),
                           QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 25000) "
                                          "insert into big select i, printf('%.1000c', 'x') from n")});
    // The fixture's helper stops the target during the transfer and checks that the 25000 source
    // rows sent so far stay; the rows of about 1 KiB make the table roughly 25 MB, many
    // statements' worth.
    transferIntoATargetThatFallsSilent(OdbcConfig::kSqliteDsn, QStringLiteral("big"), 25000);
}

// A connection lost half-way ends the transfer at the first statement that fails.
TEST_F(TransferTest, ATargetLostOnTheWayStopsAtTheFirstFailure)
{
    QStringList script = {QStringLiteral("create table big (a integer, b varchar(10))")};
    script.append(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 25000) "
                                 "insert into big select i, 'row' from n"));
    m_config->resetSqlite(script);
    // Automatic reconnection is turned off, so a killed connection stays lost and the next
    // statement fails.
    m_server.SetReconnect(false);
    bool killed = false;
    // At the first "Retrieving table data (batch" text, every other connection to the target
    // database is killed once; killed keeps later progress texts from killing again.
    m_onProgress = [&](const QString& table) {
        if (killed || !table.startsWith(QLatin1String("Retrieving table data (batch")))
            return;
        killed = true;
        const QByteArray name = m_target->name().toUtf8();
        // connection_id() excludes the connection rows() itself uses, so the test can keep
        // querying afterwards.
        for (const Row& row :
             rows("select id from information_schema.PROCESSLIST where DB = '" + name + "' and id <> connection_id()"))
            rows("kill " + *row[0]);
    };
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("big")});
    EXPECT_TRUE(killed);
    // "20" is the start of a client library error number in the 2000s, the kind reported for a
    // lost connection, not a server error for a statement.
    EXPECT_TRUE(m_overall.startsWith(QStringLiteral("Stopped: the target server cannot be reached: 20")))
        << m_overall.toStdString();
    // The loss is reported once, and no statement failure is logged for the rows that follow.
    EXPECT_EQ(log().count("cannot be reached"), 1) << log().constData();
    EXPECT_FALSE(log().contains("Error executing statement")) << log().constData();
}

// Setting m_engine.Stop at the first batch's progress text ends the run before any row is written:
// no table in the target, no file left in the temporary folder, and an empty per-table text.
TEST_F(TransferTest, StopDuringRetrievalLeavesNoRowsAndNoFile)
{
    QStringList script = {QStringLiteral("create table big (a integer, b varchar(10))")};
    script.append(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 25000) "
                                 "insert into big select i, 'row' from n"));
    m_config->resetSqlite(script);
    // The hook runs on each progress text; the rest of the batch and later batches are never sent.
    m_onProgress = [this](const QString& table) {
        if (table.startsWith(QLatin1String("Retrieving table data (batch")))
            m_engine.Stop = true;
    };
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("big")});
    EXPECT_EQ(m_overall.toStdString(), std::string("Stopped before completing"));
    EXPECT_EQ(m_table, QString());
    EXPECT_TRUE(temporaryFolderFiles().isEmpty()) << temporaryFolderFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(rows("show tables").isEmpty());
}

// The rows go from the source to the server without a temporary file.
TEST_F(TransferTest, ACleanRunLeavesAnEmptyOwnerOnlyLogAndNoTemporaryFile)
{
    // Of types that arrive as they are: no note either.
    QStringList script = {QStringLiteral("create table big (a bigint, b varchar(10))")};
    // 2500 rows of types that keep their type, so the log stays empty; with batches of 1000 they
    // are read in 3 batches.
    script.append(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500) "
                                 "insert into big select i, 'row' from n"));
    m_config->resetSqlite(script);
    QStringList temporaryFiles;
    QStringList tableTexts;
    // Each progress text, and the temporary folder's contents at that moment, are recorded, to
    // show no temporary file ever appears during the run.
    m_onProgress = [&](const QString& table) {
        tableTexts.append(table);
        temporaryFiles.append(temporaryFolderFiles());
    };
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("big")});
    EXPECT_EQ(m_overall.toStdString(), std::string("Finished"));
    EXPECT_EQ(log(), QByteArray());
    // The log file can be read and written by its owner only.
    EXPECT_EQ(QFileInfo(logPath()).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    struct stat info {};
    // The log's folder must be mode 0700: only its owner may list or enter it.
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(logPath()).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(temporaryFiles.isEmpty()) << temporaryFiles.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(temporaryFolderFiles().isEmpty());
    // The progress text names the batch number and the batch size of 1000.
    EXPECT_TRUE(tableTexts.contains(QStringLiteral("Retrieving table data (batch 1 in batches of 1000)")));
    EXPECT_EQ(tableTexts.back(), QStringLiteral("Transfer finished"));
    // 1 + 2 + ... + 2500 = 2500 * 2501 / 2 = 3126250, so the sum shows every row arrived exactly
    // once.
    EXPECT_EQ(dump(rows("select count(*), sum(a) from big")), dump({{text("2500"), text("3126250")}}));
}

// Rows go in INSERTs of many rows; a failed one goes again row by row, so every
// failing row is one logged error, and a table without transactions (whose failed
// INSERT may have kept some rows) gets each row alone.
TEST_F(TransferTest, RowsGoInMultiRowInsertsAndAFailedOneAgainRowByRow)
{
    // Three source tables of 2500 rows (1..2500, 'row'): clean goes into a new table; clash into
    // an InnoDB table that already holds a = 1500; plain into a MyISAM table that already holds a
    // = 7.
    QStringList script;
    for (const char* table : {"clean", "clash", "plain"})
        script << QStringLiteral("create table %1 (a integer not null, b varchar(10))").arg(QLatin1String(table))
               << QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500) "
                                 "insert into %1 select i, 'row' from n")
                      .arg(QLatin1String(table));
    m_config->resetSqlite(script);
    // The unique key on a makes source row 1500 a duplicate; InnoDB undoes the whole failed
    // multi-row INSERT, so it is sent again one row at a time.
    rows("create table clash (a int not null, b varchar(10), unique key (a)) engine=InnoDB");
    rows("insert into clash values (1500, 'old')");
    // MyISAM has no transactions: a failed INSERT of many rows may keep the rows before the
    // failure, so this table's rows are sent one by one from the start.
    rows("create table plain (a int not null, b varchar(10), unique key (a)) engine=MyISAM");
    rows("insert into plain values (7, 'old')");
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("clean"), QStringLiteral("clash"), QStringLiteral("plain")});

    EXPECT_EQ(m_overall, finishedWithErrors(4)) << log().constData();
    // Each table ends with 2500 rows and 2500 distinct a; clash and plain also keep their one
    // 'old' row, which displaced the source row with the same a.
    for (const char* table : {"clean", "clash", "plain"})
        EXPECT_EQ(dump(rows("select count(*), count(distinct a), sum(b = 'old') from " + QByteArray(table))),
                  dump({{text("2500"), text("2500"), text(table == std::string("clean") ? "0" : "1")}}))
            << table;
    const QByteArray lines = log();
    EXPECT_TRUE(lines.contains("Duplicate entry '1500' for key 'a' - Error executing statement: "
                               "\"insert into clash values (1500, 'row') ;\""))
        << lines.constData();
    // In the plain table the duplicate source row (7, 'row') is the one logged as failing.
    EXPECT_TRUE(lines.contains("\"insert into plain values (7, 'row') ;\"")) << lines.constData();
    // One statement for all the clean rows; one and then each row for the clash; each row of the plain table.
    mysqlaccess::TMySQLRowReader reader(m_server);
    reader.Open(QStringLiteral("show session status like 'Com_insert'"));
    ASSERT_TRUE(reader.Next());
    // 1 for the clean table, 1 failed plus 2500 single rows for clash, and 2500 single rows for
    // plain: 1 + 2501 + 2500 = 5002.
    EXPECT_EQ(reader.Text("Value"), QString::number(1 + (1 + 2500) + 2500));
}

// A table larger than a statement goes in statements of about a mebibyte; a row that
// would take one past it starts the next, with the lines of its values.
TEST_F(TransferTest, ALargeTableGoesInStatementsOfAMebibyteWithEveryRowsLinesInOrder)
{
    // 10000 rows, each with a 100-character text and a date column holding 'no date N'; each row's
    // INSERT text is over a hundred bytes, a little more than a mebibyte in all, so it needs a
    // second statement.
    m_config->resetSqlite({QStringLiteral("create table wide (a integer not null, t varchar(100), d date)"),
                           QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
                                          "insert into wide select i, printf('%.100c', 'x'), 'no date ' || i from n")});
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("wide")});

    // Every one of the 10000 date texts cannot be stored, so each row gives one error.
    EXPECT_EQ(m_overall, finishedWithErrors(10000));
    // Lines end in "\r\n"; splitting on '\n' leaves "\r" at the end of each line and one empty
    // piece after the last, 10001 pieces.
    const QList<QByteArray> lines = errorLog().split('\n');
    ASSERT_EQ(lines.size(), 10001);
    // The lines must come in row order 1..10000, including across the boundary between the two
    // statements.
    for (int row = 1; row <= 10000; ++row)
        ASSERT_EQ(lines[row - 1],
                  QStringLiteral("Table wide, row %1, column d: the value 'no date %1' cannot be stored; written as NULL\r")
                      .arg(row)
                      .toUtf8());
    // 1 + ... + 10000 = 50005000; count(d) is 0 because every date was written as NULL.
    EXPECT_EQ(dump(rows("select count(*), count(distinct a), sum(a), min(length(t)), count(d) from wide")),
              dump({{text("10000"), text("10000"), text("50005000"), text("100"), text("0")}}));
    mysqlaccess::TMySQLRowReader reader(m_server);
    reader.Open(QStringLiteral("show session status like 'Com_insert'"));
    ASSERT_TRUE(reader.Next());
    // Two INSERT statements in all: the rows were sent in two statements of about a mebibyte each.
    EXPECT_EQ(reader.Text("Value"), QStringLiteral("2"));
}

// A name that ends a line or holds quotes stays one name: nothing but the import's own
// statements runs. A name MySQL cannot take is refused, logged and counted.
TEST_F(TransferTest, HostileSourceNamesRunNothingAndUnfitOnesAreRefused)
{
    // A table name holding newlines, a semicolon and a statement; a column name and a quote-laden
    // column name built alike; then three tables whose table, column or index name ends with a
    // blank.
    const QString evil = QStringLiteral("evil\ndrop table canary;\n#");
    m_config->resetSqlite(
        {QStringLiteral("create table \"%1\" (\"c\n;drop table canary;#\" integer, \"q`'\"\"\" varchar(5))").arg(evil),
         QStringLiteral("insert into \"%1\" values (1, 'a'), (2, 'b')").arg(evil),
         QStringLiteral("create table \"trail \" (a integer)"), QStringLiteral("create table \"ok\" (\"x \" integer)"),
         QStringLiteral("create table keyed (a integer)"), QStringLiteral("create index \"k \" on keyed (a)")});
    // canary is created in the target; if any part of the names ran as SQL it would be dropped and
    // the count below would fail.
    rows("create table canary (id int)");
    transfer(OdbcConfig::kSqliteDsn, {evil, QStringLiteral("trail "), QStringLiteral("ok"), QStringLiteral("keyed")});

    // The three names that end with a blank are each one error; the hostile names are copied as
    // plain names.
    EXPECT_EQ(m_overall, finishedWithErrors(3)) << log().constData();
    EXPECT_EQ(dump(rows("select count(*) from canary")), dump({{text("0")}}));
    // In the target, backticks inside a name are doubled, so the source column q`'" is written
    // `q``'"`.
    EXPECT_EQ(dump(rows("select `c\n;drop table canary;#`, `q``'\"` from `evil\ndrop table canary;\n#` order by 1")),
              dump({{text("1"), text("a")}, {text("2"), text("b")}}));
    EXPECT_EQ(errorLog(),
              QByteArray("Table trail  is not imported: MySQL takes no table named \"trail \" (it ends with a blank)\r\n"
                         "Table ok is not imported: MySQL takes no column named \"x \" (it ends with a blank)\r\n"
                         "Table keyed is not imported: MySQL takes no index named \"k \" (it ends with a blank)\r\n"));
}

// The SQLite driver cuts a text at its first NUL and gives a date it cannot read as
// NULL: the text arrives whole, a zero date as MySQL keeps it, and every date that
// cannot be stored is an error naming table, row and column.
TEST_F(TransferTest, TextKeepsItsNulAndBrokenDatesAreLoggedErrors)
{
    // Three rows: a text and a varchar holding a NUL, a zero date and a valid timestamp; then an
    // impossible date and timestamp; then an impossible timestamp day and a text date.
    m_config->resetSqlite({QStringLiteral("create table t (id integer, s text, v varchar(10), d date, ts timestamp)"),
                           QString::fromUtf8("insert into t values (1, 'Ж' || char(0) || 'Z', 'a' || char(0) || 'b', "
                                             "'0000-00-00', '2024-02-29 13:45:10')"),
                           QStringLiteral("insert into t values (2, 'x', 'y', '2024-13-45', 'not a date')"),
                           QStringLiteral("insert into t values (3, null, '', 'not a date', '2024-02-30 00:00:00')")});
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("t")});
    // D096 is 'Ж' in UTF-8, so D096005A shows the NUL and the Z after it arrived; the zero date
    // stays '0000-00-00'.
    EXPECT_EQ(dump(rows("select id, hex(s), hex(v), d, ts from t order by id")),
              dump({{text("1"), text("D096005A"), text("610062"), text("0000-00-00"), text("2024-02-29 13:45:10.000000")},
                    {text("2"), text("78"), text("79"), std::nullopt, std::nullopt},
                    {text("3"), std::nullopt, text(""), std::nullopt, std::nullopt}}));
    // Four values cannot be stored, each its own error line naming table, row and column.
    EXPECT_EQ(m_overall, finishedWithErrors(4)) << log().constData();
    EXPECT_EQ(errorLog(),
              QByteArray("Table t, row 2, column d: the value '2024-13-45' cannot be stored; written as NULL\r\n"
                         "Table t, row 2, column ts: the value 'not a date' cannot be stored; written as NULL\r\n"
                         "Table t, row 3, column d: the value 'not a date' cannot be stored; written as NULL\r\n"
                         "Table t, row 3, column ts: the value '2024-02-30 00:00:00' cannot be stored; written as "
                         "NULL\r\n"));
}

// Date and time texts go into their columns whole or are NULL with a line naming
// them: a time of day is no part of a date, a day no part of a time; each type's
// ends arrive as they are.
TEST_F(TransferTest, DateAndTimeTextsAreStoredWholeOrNamed)
{
    // Each row pairs a date, a datetime and a time column with texts that fit some columns and not
    // others: a time part in a date, a date part in a time, the ends of each range, zero values,
    // an ISO 'T' separator, and 839 hours, one past the largest time.
    m_config->resetSqlite({
        QStringLiteral("create table dates (id integer, d date, dt datetime, tm time)"),
        QStringLiteral("insert into dates values (1, '2024-02-29 10:11:12.123456', '2024-02-29 10:11:12.123456', "
                       "'2024-02-29 10:11:12')"),
        QStringLiteral("insert into dates values (2, '2024-02-29 00:00:00.000', '9999-12-31 23:59:59.999999', "
                       "'838:59:59.999999')"),
        QStringLiteral("insert into dates values (3, '1000-01-01', '1000-01-01', '-838:59:59.999999')"),
        QStringLiteral("insert into dates values (4, '9999-12-31', '0000-00-00 00:00:00', '00:00:00')"),
        QStringLiteral("insert into dates values (5, '0000-00-00 00:00:01', '2024-02-29T23:59:59.5', '839:00:00')"),
    });
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("dates")});
    // Row 1's d and tm and row 5's d and tm are the four values that cannot be stored whole.
    EXPECT_EQ(m_overall, finishedWithErrors(4)) << log().constData();
    EXPECT_EQ(errorLog(),
              QByteArray("Table dates, row 1, column d: the value '2024-02-29 10:11:12.123456' cannot be stored; "
                         "written as NULL\r\n"
                         "Table dates, row 1, column tm: the value '2024-02-29 10:11:12' cannot be stored; written as "
                         "NULL\r\n"
                         "Table dates, row 5, column d: the value '0000-00-00 00:00:01' cannot be stored; written as "
                         "NULL\r\n"
                         "Table dates, row 5, column tm: the value '839:00:00' cannot be stored; written as NULL\r\n"));
    // Values that fit keep their digits: the datetime column shows six fractional places, so
    // '2024-02-29T23:59:59.5' comes back as '2024-02-29 23:59:59.500000'.
    EXPECT_EQ(dump(rows("select id, d, dt, tm from dates order by id")),
              dump({{text("1"), std::nullopt, text("2024-02-29 10:11:12.123456"), std::nullopt},
                    {text("2"), text("2024-02-29"), text("9999-12-31 23:59:59.999999"), text("838:59:59.999999")},
                    {text("3"), text("1000-01-01"), text("1000-01-01 00:00:00.000000"), text("-838:59:59.999999")},
                    {text("4"), text("9999-12-31"), text("0000-00-00 00:00:00.000000"), text("00:00:00.000000")},
                    {text("5"), std::nullopt, text("2024-02-29 23:59:59.500000"), std::nullopt}}));
}

// A key over text the server cannot key whole takes the largest prefix the server
// allows, so that values longer than today's still fit; named in the log with the
// longest value; every row arrives.
TEST_F(TransferTest, ATextKeyIsCreatedOnAPrefixThatHoldsItsValues)
{
    // 300 k's, so the third key value 'kkk…x' has 301 bytes, longer than a short prefix would
    // hold.
    const QString longKey = QString(300, QLatin1Char('k'));
    // Both the primary key and the plain index are over text columns, which MySQL cannot key
    // whole.
    m_config->resetSqlite({
        QStringLiteral("create table tk (k text primary key, v text)"),
        QStringLiteral("create index tk_v on tk(v)"),
        QString::fromUtf8("insert into tk values ('ж', 'a'), ('%1', 'b'), ('%1x', null)").arg(longKey),
    });
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("tk")});
    EXPECT_EQ(errorLog(), QByteArray());
    // 768 characters of 4 bytes each is 3072 bytes, the most a key may take; the note gives the
    // longest value's length in bytes (301 here, 1 for column v).
    EXPECT_TRUE(log().contains("Note: table tk, key PRIMARY: column k is keyed on its first 768 characters (its longest "
                               "value has 301 bytes)\r\n"))
        << log().constData();
    EXPECT_TRUE(log().contains("Note: table tk, key tk_v: column v is keyed on its first 768 characters (its longest value has 1 "
                               "byte)\r\n"))
        << log().constData();
    const QList<Row> create = rows("show create table tk");
    ASSERT_EQ(create.size(), 1);
    EXPECT_TRUE(create[0][1]->contains("PRIMARY KEY (`k`(768))")) << create[0][1]->constData();
    // All three rows arrive, including the 301-character key.
    EXPECT_EQ(dump(rows("select count(*), max(char_length(k)) from tk")), dump({{text("3"), text("301")}}));

    // A MariaDB source keyed on a prefix of a text.
    const QByteArray source = m_config->mariaDbSource().toUtf8();
    query(m_config->db(), "drop table if exists mk", source);
    // A MariaDB source whose primary key already uses a 20-character prefix; the second value is
    // 20 z's plus "tail" so the whole text must arrive even though only the prefix is keyed.
    query(m_config->db(), "create table mk (k text not null, primary key (k(20)))", source);
    query(m_config->db(), "insert into mk values ('abc'), (concat(repeat('z', 20), 'tail'))", source);
    transfer(OdbcConfig::kMariaDbDsn, {QStringLiteral("mk")});
    EXPECT_EQ(errorLog(), QByteArray());
    EXPECT_TRUE(log().contains("Note: table mk, key PRIMARY: column k is keyed on its first 768 characters"))
        << log().constData();
    EXPECT_EQ(dump(rows("select k from mk order by k")), dump({{text("abc")}, {text("zzzzzzzzzzzzzzzzzzzztail")}}));
}

// Every kind of SQLite column with the values SQLite holds: integers of 64 bits, reals
// to the last bit, text where a number belongs, NUL and characters beyond U+FFFF.
// What the target cannot hold is NULL and one counted log line; nothing else differs
// from the same rows loaded with the client. A table MySQL cannot name is one error.
TEST_F(TransferTest, EverySqliteValueArrivesExactlyOrIsNamed)
{
    // The kinds table holds the SQLite extremes: the 64-bit integer ends, reals needing all 17
    // digits, text in a numeric column, a 9223372036854775807 too large for a double column to
    // keep exactly, booleans as text, subnormal reals, and values larger than one driver read.
    m_config->resetSqlite({
        QStringLiteral("create table kinds (id integer primary key, i integer, b boolean, r real, n numeric, "
                       "t text, v varchar(5), bl blob, dt datetime, da date, tm time)"),
        QString::fromUtf8("insert into kinds values (1, 9223372036854775807, 2, 0.30000000000000004, 'abc', "
                          "'nul' || char(0) || 'x', char(128512) || 'ab', x'00ff', '2024-01-02 12:34:56.5', '2024-02-29', "
                          "'12:34:56')"),
        QString::fromUtf8("insert into kinds values (2, -9223372036854775808, 0, 1.0 / 3, 'x1', 'Жёлтый' || char(128512), "
                          "'', x'', '1000-01-01 00:00:00.1234567', '0000-00-00', '-838:59:59.000001')"),
        QStringLiteral("insert into kinds values (3, 0, 1, 123456789.12345678, 9223372036854775807, '', 'abcde', "
                       "x'0000', '9999-12-31 23:59:59', '9999-12-31', '838:59:59')"),
        QStringLiteral("insert into kinds values (4, 1, 'true', 2.2250738585072014e-308, 12.5, 'a', 'b', x'61', "
                       "null, null, null)"),
        QStringLiteral("insert into kinds values (5, -1, null, 1.7976931348623157e308, 1e999, null, null, null, null, "
                       "null, null)"),
        QStringLiteral("insert into kinds values (6, 42, null, 4.9406564584124654e-324, -0.001, null, null, null, "
                       "null, null, null)"),
        QStringLiteral("insert into kinds values (7, null, null, -1.5e-300, null, null, null, null, null, null, null)"),
        QStringLiteral("insert into kinds values (8, null, null, null, null, null, null, null, null, null, null)"),
        // Values longer than a driver's first piece, and bytes that are no UTF-8 in a text.
        QStringLiteral("insert into kinds values (9, null, null, null, null, replace(hex(zeroblob(20000)), '00', '%1'), "
                       "cast(x'ff41' as text), zeroblob(20000), null, null, null)")
            .arg(QString::fromUtf8("жa")),
    });
    // The driver's wide statements cannot carry a character beyond U+FFFF; SQLite's own client can.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {m_config->sqlitePath(), QString::fromUtf8("create table \"emo😀\" (a integer)")}),
              0);
    // The table whose name holds a character beyond U+FFFF is the run's one refused table; kinds
    // is still copied.
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("kinds"), QString::fromUtf8("emo😀")});

    // Eight errors: seven values that cannot be stored and the one refused table, as the log below
    // lists.
    EXPECT_EQ(m_overall, finishedWithErrors(8)) << log().constData();
    EXPECT_EQ(log(),
              QString::fromUtf8("Note: table kinds, column id: integer is created as bigint; nullable in the source's "
                                "catalog, created NOT NULL as the primary key\r\n"
                                "Note: table kinds, column i: integer is created as bigint\r\n"
                                "Note: table kinds, column b: boolean is created as char(1)\r\n"
                                "Note: table kinds, column n: numeric is created as double\r\n"
                                "Note: table kinds, column t: text is created as longtext\r\n"
                                "Note: table kinds, column bl: blob is created as longblob\r\n"
                                "Table kinds, row 1, column n: the value 'abc' cannot be stored; written as NULL\r\n"
                                "Table kinds, row 2, column n: the value 'x1' cannot be stored; written as NULL\r\n"
                                "Table kinds, row 2, column dt: the value '1000-01-01 00:00:00.1234567' cannot be stored; "
                                "written as NULL\r\n"
                                "Table kinds, row 3, column n: the value 9223372036854775807 cannot be stored; written "
                                "as NULL\r\n"
                                "Table kinds, row 4, column b: the value 'true' cannot be stored; written as NULL\r\n"
                                "Table kinds, row 5, column n: the value inf cannot be stored; written as NULL\r\n"
                                "Table kinds, row 9, column v: the value 0xFF41 cannot be stored; written as NULL\r\n"
                                "Table emo😀 is not imported: MySQL takes no table named \"emo😀\" (it holds a "
                                "character beyond U+FFFF)\r\n")
                  .toUtf8())
        << log().constData();
    const QList<Row> create = rows("show create table kinds");
    ASSERT_EQ(create.size(), 1);
    // The plain integer column becomes bigint and stays nullable, unlike the primary key column
    // id.
    EXPECT_TRUE(create[0][1]->contains("`i` bigint(20) DEFAULT NULL")) << create[0][1]->constData();
    // The fixture compares kinds with the same rows loaded by the client into a table named
    // expected; the values not storable are written there as null too.
    expectSameAsLoadedByClient(
        "kinds",
        QString::fromUtf8(
            "insert into expected values "
            "(1, 9223372036854775807, '2', 0.30000000000000004, null, 'nul\\0x', '😀ab', 0x00FF, '2024-01-02 12:34:56.5', "
            "'2024-02-29', '12:34:56'), "
            "(2, -9223372036854775808, '0', 0.3333333333333333, null, 'Жёлтый😀', '', '', null, "
            "'0000-00-00', '-838:59:59.000001'), "
            "(3, 0, '1', 123456789.12345678, null, '', 'abcde', 0x0000, '9999-12-31 23:59:59', '9999-12-31', "
            "'838:59:59'), "
            "(4, 1, null, 2.2250738585072014e-308, 12.5, 'a', 'b', 0x61, null, null, null), "
            "(5, -1, null, 1.7976931348623157e308, null, null, null, null, null, null, null), "
            "(6, 42, null, 4.9406564584124654e-324, -0.001, null, null, null, null, null, null), "
            "(7, null, null, -1.5e-300, null, null, null, null, null, null, null), "
            "(8, null, null, null, null, null, null, null, null, null, null), "
            "(9, null, null, null, null, repeat('жa', 20000), null, repeat(x'00', 20000), null, null, null)")
            .toUtf8());
    // 4.9406564584124654e-324 is the smallest subnormal double, which the target prints in its
    // shortest form 5e-324.
    EXPECT_EQ(dump(rows("select r from kinds where id = 6")), dump({{text("5e-324")}}));
}

// A SQLite database in UTF-16 gives its text in that encoding: the text keeps its NUL,
// and dates and numbers kept as text are read as what they say.
TEST_F(TransferTest, AUtf16SqliteDatabaseKeepsTextDatesAndNumbers)
{
    // The driver opens a new file in UTF-8; SQLite's own client sets the encoding.
    m_config->resetSqlite({});
    // The UTF-16LE encoding must be set before the first table is created, so the tables are
    // created through the sqlite3 client on the empty file.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {m_config->sqlitePath(),
                                 QString::fromUtf8("pragma encoding = 'UTF-16le'; "
                                                   "create table u (id integer, s text, d date, n numeric); "
                                                   "insert into u values (1, 'Ж' || char(0) || 'z', '2024-02-29', 'abc'), "
                                                   "(2, 'x', 'not a date', '5');")}),
              0);
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("u")});
    EXPECT_EQ(m_overall, finishedWithErrors(2)) << log().constData();
    EXPECT_EQ(errorLog(),
              QByteArray("Table u, row 1, column n: the value 'abc' cannot be stored; written as NULL\r\n"
                         "Table u, row 2, column d: the value 'not a date' cannot be stored; written as NULL\r\n"));
    // D096007A: 'Ж', the NUL and 'z' arrive whole; the text '5' in the numeric column arrives as
    // the number 5.
    EXPECT_EQ(dump(rows("select id, hex(s), d, n from u order by id")),
              dump({{text("1"), text("D096007A"), text("2024-02-29"), std::nullopt},
                    {text("2"), text("78"), std::nullopt, text("5")}}));
}

// Every kind of MariaDB column at its extremes, through the MariaDB driver: the rows
// arrive as the server itself copies them, with NULs, fractions of a second and
// 64-bit integers, and the run finishes without an error.
TEST_F(TransferTest, EveryMariaDbValueArrivesExactly)
{
    // Every MariaDB column type at its limits, and a row with a text over 8000 repeats and a
    // 40000-byte blob, copied through the MariaDB driver; the run must end with notes only, no
    // error.
    const QByteArray source = m_config->mariaDbSource().toUtf8();
    query(m_config->db(), "drop table if exists kinds", source);
    query(m_config->db(),
          "create table kinds (id int not null primary key, tx text, vc varchar(10), ch char(3), dt6 datetime(6), "
          "tm6 time(6), ts3 timestamp(3) null, tm time, da date, dc decimal(65,30), d double, f float, bi bigint, "
          "bu bigint unsigned, iu int unsigned, mi mediumint, si smallint, ti tinyint, tu tinyint unsigned, y year, "
          "b1 bit(1), b8 bit(8), bn binary(3), vb varbinary(5), bl blob, e enum('a','b'), st set('x','y'), "
          "j json, cp varchar(5) character set cp1251) default charset utf8mb4",
          source);
    query(
        m_config->db(),
        QString::fromUtf8("insert into kinds values "
                          "(1, 'nul\\0x', 'v\\0w😀', 'a\\0b', '9999-12-31 23:59:59.999999', '838:59:59.000000', "
                          "'2038-01-19 03:14:07.999', '-838:59:59', '9999-12-31', "
                          "99999999999999999999999999999999999.999999999999999999999999999999, 1.7976931348623157e308, "
                          "3.4028234e38, 9223372036854775807, 18446744073709551615, 4294967295, 8388607, 32767, 127, 255, 2155, "
                          "1, 255, 'a\\0b', '', 'x\\0y', 'b', 'x,y', '{\"a\": 1}', 'Ёжик'), "
                          "(2, '', '', '', '1000-01-01 00:00:00.000001', '-00:00:00.000001', '1970-01-01 00:00:01.001', "
                          "'00:00:00', '0000-00-00', -0.000000000000000000000000000001, 0.30000000000000004, -1.1754944e-38, "
                          "-9223372036854775808, 0, 0, -8388608, -32768, -128, 0, 1901, 0, 0, '\\0\\0\\0', 0x00ff, '', 'a', '', "
                          "null, ''), "
                          "(3, 'Жёлтый😀', 'x', 'y', '2024-02-29 12:34:56.123456', '12:34:56.5', '2024-02-29 12:34:56.125', "
                          "'12:34:56', '2024-02-29', 0.1, 4.9406564584124654e-324, 0.1, 1, 1, 1, 1, 1, 1, 1, 2024, 1, 1, 'abc', "
                          "'abcde', 'z', 'a', 'y', '[]', 'я'), "
                          "(4, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, "
                          "null, null, null, null, null, null, null, null, null, null, null, null), "
                          "(5, repeat('жa😀', 8000), null, null, null, null, null, null, null, null, null, null, null, "
                          "null, null, null, null, null, null, null, null, null, null, null, repeat(x'ff00', 20000), null, "
                          "null, null, null)")
            .toUtf8(),
        source);
    // After the transfer, the created types are checked in the log, the fractional precision of
    // each time column in the create statement, then every value against the client's own copy.
    transfer(OdbcConfig::kMariaDbDsn, {QStringLiteral("kinds")});

    EXPECT_EQ(m_overall, QStringLiteral("Finished; changed column types are named in ") + logPath()) << log().constData();
    EXPECT_EQ(log(),
              QByteArray("Note: table kinds, column tx: text is created as longtext\r\n"
                         "Note: table kinds, column ts3: timestamp is created as datetime(3); a datetime keeps every value "
                         "as it was read, in any time zone, without updating itself\r\n"
                         "Note: table kinds, column mi: mediumint is created as integer(7)\r\n"
                         "Note: table kinds, column y: year is created as smallint(4)\r\n"
                         "Note: table kinds, column b1: bit is created as char(1)\r\n"
                         "Note: table kinds, column b8: bit is created as longblob\r\n"
                         "Note: table kinds, column bn: binary(3) is created as longblob\r\n"
                         "Note: table kinds, column vb: varbinary(5) is created as longblob\r\n"
                         "Note: table kinds, column bl: blob is created as longblob\r\n"
                         "Note: table kinds, column e: enum is created as char(1)\r\n"
                         "Note: table kinds, column st: set is created as char(3)\r\n"))
        << log().constData();
    const QList<Row> create = rows("show create table kinds");
    ASSERT_EQ(create.size(), 1);
    // Each fractional precision is kept: datetime(6), time(6), and the timestamp(3) as
    // datetime(3).
    for (const char* column : {"`dt6` datetime(6)", "`tm6` time(6)", "`ts3` datetime(3)"})
        EXPECT_TRUE(create[0][1]->contains(column)) << column << "\n" << create[0][1]->constData();
    // bit(1) is read as b1 + 0, since the target column is char(1) holding the digit.
    expectSameAsLoadedByClient("kinds",
                               "insert into expected select id, tx, vc, ch, dt6, tm6, ts3, tm, da, dc, d, f, bi, bu, iu, "
                               "mi, si, ti, tu, y, b1 + 0, b8, bn, vb, bl, e, st, j, cp from `"
                                   + source + "`.kinds");
    // 760077F09F9880 is 'v', NUL, 'w' and a four-byte character; the float shows as 3.40282e38,
    // the float's own precision, not a longer double.
    EXPECT_EQ(dump(rows("select hex(tx), hex(vc), tm6, f from kinds where id < 3 order by id")),
              dump({{text("6E756C0078"), text("760077F09F9880"), text("838:59:59.000000"), text("3.40282e38")},
                    {text(""), text(""), text("-00:00:00.000001"), text("-1.17549e-38")}}));
}

// A wiki's tables in the binary character set: their ENUM and SET values are bytes,
// which arrive as the bytes they are, also into NOT NULL columns and a key.
TEST_F(TransferTest, BinaryEnumAndSetValuesArriveAsTheirBytes)
{
    // A table whose default character set is binary, so its ENUM and SET values are bytes, used in
    // a NOT NULL column and a unique key with id.
    const QByteArray source = m_config->mariaDbSource().toUtf8();
    query(m_config->db(), "drop table if exists wikibin", source);
    query(m_config->db(),
          QString::fromUtf8("create table wikibin (id int not null primary key, model enum('wikitext','json','text') not "
                            "null, flags set('gzip','utf-8'), state enum('a','é') null, unique (model, id)) default charset "
                            "binary")
              .toUtf8(),
          source);
    query(m_config->db(),
          QString::fromUtf8("insert into wikibin values (1, 'wikitext', 'gzip,utf-8', 'a'), (2, 'json', '', 'é'), "
                            "(3, 'text', null, null)")
              .toUtf8(),
          source);
    transfer(OdbcConfig::kMariaDbDsn, {QStringLiteral("wikibin")});
    EXPECT_EQ(errorLog(), QByteArray()) << log().constData();
    EXPECT_EQ(m_overall, finishedWithNotes()) << log().constData();
    // The target's hex of each value must equal the source's, byte for byte.
    EXPECT_EQ(dump(rows("select id, hex(model), hex(flags), hex(state) from wikibin order by id")),
              dump(query(m_config->db(), "select id, hex(model), hex(flags), hex(state) from wikibin order by id", source)));
}

// MariaDB tables whose names differ only in case each arrive with their own
// columns and rows; each later one under a name of its own, named in the log: three
// ways of one name, a source name that already ends "_2", and a name the target
// database already holds (whose table is left as it was).
TEST_F(TransferTest, MariaDbTablesDifferingInCaseArriveApart)
{
    // Four source tables whose names collide when case is ignored, plus ACCOUNTS_3 already in the
    // target.
    const QByteArray source = m_config->mariaDbSource().toUtf8();
    query(m_config->db(), "drop table if exists Accounts, accounts, ACCOUNTS, accounts_2", source);
    query(m_config->db(), "create table Accounts (id int primary key, owner varchar(10))", source);
    query(m_config->db(), "insert into Accounts values (1, 'a'), (2, 'b')", source);
    query(m_config->db(), "create table accounts (id int primary key, mail varchar(20))", source);
    query(m_config->db(), "insert into accounts values (1, 'x'), (2, 'y'), (3, 'z')", source);
    query(m_config->db(), "create table ACCOUNTS (id int primary key, up varchar(5))", source);
    query(m_config->db(), "insert into ACCOUNTS values (1, 'U')", source);
    query(m_config->db(), "create table accounts_2 (id int primary key, two varchar(5))", source);
    query(m_config->db(), "insert into accounts_2 values (1, '2a'), (2, '2b')", source);
    rows("create table ACCOUNTS_3 (kept int)");
    rows("insert into ACCOUNTS_3 values (42)");
    // Order of naming: Accounts keeps its name; accounts takes accounts_2; ACCOUNTS finds _2 taken
    // and _3 in the target, so takes ACCOUNTS_4; accounts_2 finds its own name taken and becomes
    // accounts_2_2.
    transfer(OdbcConfig::kMariaDbDsn,
             {QStringLiteral("Accounts"), QStringLiteral("accounts"), QStringLiteral("ACCOUNTS"), QStringLiteral("accounts_2")});
    EXPECT_EQ(errorLog(), QByteArray()) << log().constData();
    EXPECT_EQ(m_overall, finishedWithNotes()) << log().constData();
    for (const char* note :
         {"Note: table accounts: created as accounts_2, as the target may not tell its name from Accounts's\r\n",
          "Note: table ACCOUNTS: created as ACCOUNTS_4, as the target may not tell its name from Accounts's\r\n",
          "Note: table accounts_2: created as accounts_2_2, as the target may not tell its name from "
          "accounts's\r\n"})
        EXPECT_TRUE(log().contains(note)) << note << log().constData();
    // Each created table holds its own source's rows, and ACCOUNTS_3 keeps its 42.
    EXPECT_EQ(dump(rows("select (select group_concat(owner order by id) from Accounts), "
                        "(select group_concat(mail order by id) from accounts_2), (select group_concat(up) from ACCOUNTS_4), "
                        "(select group_concat(two order by id) from accounts_2_2), (select group_concat(kept) from ACCOUNTS_3)")),
              dump({{text("a,b"), text("x,y,z"), text("U"), text("2a,2b"), text("42")}}));
}

// A MariaDB source whose connection is killed mid-read ends the transfer there,
// the source named, as a PostgreSQL one does; no later table is tried.
TEST_F(TransferTest, AMariaDbSourceKilledMidReadStopsTheTransferNamed)
{
    const QByteArray source = m_config->mariaDbSource().toUtf8();
    query(m_config->db(), "drop table if exists cut, later", source);
    query(m_config->db(), "create table cut (a int, b text)", source);
    // 25000 rows of 1000 bytes from the sequence table seq_1_to_25000, so reading takes many
    // batches.
    query(m_config->db(), "insert into cut select seq, repeat('x', 1000) from seq_1_to_25000", source);
    query(m_config->db(), "create table later (id int primary key)", source);
    query(m_config->db(), "insert into later values (1)", source);
    int batches = 0;
    // At the third batch's progress text, every other connection to the source database is killed,
    // cutting the ODBC source connection while it reads.
    m_onProgress = [&](const QString& text) {
        if (!text.startsWith(QLatin1String("Retrieving table data (batch")) || ++batches != 3)
            return;
        for (const Row& row :
             query(m_config->db(),
                   "select id from information_schema.PROCESSLIST where db = '" + source + "' and id <> connection_id()", source))
            query(m_config->db(), "kill connection " + *row.value(0), source);
    };
    transfer(OdbcConfig::kMariaDbDsn, {QStringLiteral("cut"), QStringLiteral("later")});
    // At least three batches were read, so the connection was killed while reading, not before it
    // started.
    ASSERT_GE(batches, 3);
    EXPECT_TRUE(m_overall.startsWith(QLatin1String("Stopped: the source server "))) << qPrintable(m_overall) << log().constData();
    EXPECT_TRUE(m_overall.contains(QLatin1String("(data source Test MariaDB) closed the connection"))) << qPrintable(m_overall);
    // Only cut exists in the target: later was never tried after the source was lost.
    EXPECT_EQ(dump(rows("show tables")), dump({{text("cut")}}));
}

// A SQLite file overwritten in place while a table is read stops the transfer named,
// as a lost server does, whether the table's reading or the next table's opening
// meets it; removed or replaced by another file, it is read on from the file opened,
// whole.
TEST_F(TransferTest, ASqliteFileOverwrittenMidReadStopsTheTransferNamed)
{
    // 80000 rows of 200 characters, about 16 MB, enough batches to change the file while it is
    // read.
    const QStringList tables
        = {QStringLiteral("create table cut (a integer, b text)"),
           QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 80000) "
                          "insert into cut select i, printf('%.200c', 'x') from n"),
           QStringLiteral("create table later (id integer primary key)"), QStringLiteral("insert into later values (1)")};
    // Each case changes the SQLite file at the third batch; stops says whether the transfer should
    // end there.
    struct Case {
        const char* change;
        bool stops;
    };
    for (const Case& c : {Case{"overwrite", true}, Case{"remove", false}, Case{"replace", false}}) {
        SCOPED_TRACE(c.change);
        // A different small database is made first and its bytes kept, for the replace case to put
        // in the file's place.
        m_config->resetSqlite({QStringLiteral("create table other (x integer)"), QStringLiteral("insert into other values (7)")});
        QFile otherFile(m_config->sqlitePath());
        ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
        const QByteArray other = otherFile.readAll();
        otherFile.close();
        m_config->resetSqlite(tables);
        // Tables left by the previous case are dropped, so each case starts with an empty target.
        rows("drop table if exists cut, later");
        int batches = 0;
        m_onProgress = [&](const QString& text) {
            if (!text.startsWith(QLatin1String("Retrieving table data (batch")) || ++batches != 3)
                return;
            const QString path = m_config->sqlitePath();
            if (c.change == std::string("overwrite")) {
                QFile file(path);
                // The file is truncated and filled with 64 KiB of 'x', so reading it further
                // fails.
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                const QByteArray garbage(1 << 16, 'x');
                ASSERT_EQ(file.write(garbage), garbage.size());
            } else if (c.change == std::string("remove")) {
                // Removing only the name leaves the open file readable, so the read goes on.
                ASSERT_TRUE(QFile::remove(path));
            } else {
                QFile file(path + QStringLiteral(".new"));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_EQ(file.write(other), other.size());
                file.close();
                // rename puts another file under the same path; the file already open is still
                // read whole.
                ASSERT_EQ(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()), 0);
            }
        };
        transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("cut"), QStringLiteral("later")});
        ASSERT_GE(batches, 3);
        if (c.stops) {
            EXPECT_TRUE(m_overall.startsWith(QLatin1String("Stopped: the source (data source Test SQLite) cannot be read (")))
                << qPrintable(m_overall) << log().constData();
            EXPECT_EQ(dump(rows("show tables")), dump({{text("cut")}}));
        } else {
            EXPECT_FALSE(m_overall.startsWith(QLatin1String("Stopped"))) << qPrintable(m_overall) << log().constData();
            // All 80000 rows and the later table arrive when the file opened at the start stays
            // readable.
            EXPECT_EQ(dump(rows("select count(*), count(distinct a) from cut")), dump({{text("80000"), text("80000")}}));
            EXPECT_EQ(dump(rows("select count(*) from later")), dump({{text("1")}}));
        }
    }
}

// Into a database of a narrower default character set, text keeps every character.
TEST_F(TransferTest, TextKeepsItsCharactersInALatin1Database)
{
    // The target database's default character set is made latin1 before the transfer.
    rows("alter database `" + m_target->name().toUtf8() + "` character set latin1");
    const QByteArray source = m_config->mariaDbSource().toUtf8();
    query(m_config->db(), "drop table if exists words", source);
    query(m_config->db(), "create table words (id int primary key, w varchar(20), t text) default charset utf8mb4", source);
    query(m_config->db(), QString::fromUtf8("insert into words values (1, 'Привет мир', '日本語😀'), (2, 'Grüße', '')").toUtf8(),
          source);
    transfer(OdbcConfig::kMariaDbDsn, {QStringLiteral("words")});
    EXPECT_EQ(errorLog(), QByteArray()) << log().constData();
    // The stored bytes equal the UTF-8 of each text, so Cyrillic, Japanese and a four-byte
    // character kept every character in a latin1 database.
    EXPECT_EQ(dump(rows("select id, hex(w), hex(t) from words order by id")),
              dump({{text("1"), QString::fromUtf8("Привет мир").toUtf8().toHex().toUpper(),
                     QString::fromUtf8("日本語😀").toUtf8().toHex().toUpper()},
                    {text("2"), QString::fromUtf8("Grüße").toUtf8().toHex().toUpper(), text("")}}));
}

// Out of strict mode the server stores what a column cannot hold otherwise than
// sent: rows into a latin1 table that was there have each such statement named,
// and the run does not end as a success.
TEST_F(TransferTest, ValuesTheServerStoresOtherwiseAreNamed)
{
    m_config->resetSqlite({QStringLiteral("create table words (id integer primary key, w varchar(20))"),
                           QString::fromUtf8("insert into words values (1, 'Grüße'), (2, 'Привет')")});
    // The latin1 table already in the target holds 'Grüße' but not 'Привет'.
    rows("create table words (id int primary key, w varchar(20)) character set latin1");
    m_server.CheckConnected();
    // An empty sql_mode turns off strict mode on m_server's session, so the server stores what it
    // cannot hold with a warning instead of failing the statement.
    m_server.ExecSQL(QByteArray("set session sql_mode = ''"));
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("words")});
    EXPECT_EQ(m_overall, finishedWithErrors(2)) << log().constData();
    // The server's first warning, 1366, is named in the error line for the table.
    EXPECT_TRUE(errorLog().contains("Table words: The server changed a value as it stored it. The first warning: 1366 - "))
        << log().constData();
    // 4772FCDF65 is 'Grüße' in latin1; 'Привет' was stored as six '?' (3F), as the server changed
    // it.
    EXPECT_EQ(dump(rows("select id, hex(w) from words order by id")),
              dump({{text("1"), text("4772FCDF65")}, {text("2"), text("3F3F3F3F3F3F")}}));
}

// A column with a declared scale (float(M,D), double(M,D), decimal, numeric) keeps
// the values the source shows, from the MariaDB driver and from SQLite alike: a
// float's 12.34 is no 12.34000015258789 that a decimal(10,2) would not hold.
TEST_F(TransferTest, ScaledColumnsKeepTheValuesTheSourceShows)
{
    // Each of the five scaled types, from the MariaDB driver first, then from SQLite, into the
    // target.
    const QByteArray source = m_config->mariaDbSource().toUtf8();
    query(m_config->db(), "drop table if exists scaled", source);
    query(m_config->db(),
          "create table scaled (id int not null primary key, f float(10,2), d double(10,2), r real(10,2), "
          "dc decimal(10,2), n numeric(10,2))",
          source);
    query(m_config->db(),
          "insert into scaled values (1, 12.34, 12.34, 12.34, 12.34, 12.34), (2, 99.99, 99.99, 99.99, 99.99, 99.99), "
          "(3, 0.50, 0.50, 0.50, 0.50, 0.50), (4, -12345678.91, -12345678.91, -12345678.91, -12345678.91, -12345678.91), "
          "(5, null, null, null, null, null)",
          source);
    transfer(OdbcConfig::kMariaDbDsn, {QStringLiteral("scaled")});
    EXPECT_EQ(errorLog(), QByteArray());
    // The same numbers: the floating ones exact (as the source's scale no longer
    // shows them), the decimals as the source shows them.
    const QByteArray values = "select id, cast(f as double), cast(d as double), cast(r as double), dc, n from scaled order by id";
    // The float columns are compared as doubles, so only their exact values count, not how many
    // places each side shows.
    EXPECT_EQ(dump(rows(values)), dump(query(m_config->db(), values, source))) << log().constData();
    EXPECT_TRUE(log().contains("column f: float(10,2) is created as float\r\n")) << log().constData();

    // The same table in SQLite, where scaled values are stored as reals or numbers without MySQL's
    // rounding.
    m_config->resetSqlite({QStringLiteral("create table scaled (id integer primary key, f float(10,2), d double(10,2), "
                                          "r real(10,2), dc decimal(10,2), n numeric(10,2))"),
                           QStringLiteral("insert into scaled values (1, 12.34, 12.34, 12.34, 12.34, 12.34), "
                                          "(2, 99.99, 99.99, 99.99, 99.99, 99.99), (3, 0.5, 0.5, 0.5, 0.5, 0.5), "
                                          "(5, null, null, null, null, null)")});
    // The target table from the MariaDB run is dropped so the SQLite run creates it afresh.
    query(m_config->db(), "drop table scaled", m_target->name().toUtf8());
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("scaled")});
    EXPECT_EQ(errorLog(), QByteArray());
    // Adding 0 shows each value as a number, so 12.34 from a float column must read 12.34 and not
    // a longer binary expansion.
    EXPECT_EQ(dump(rows("select id, f + 0, d + 0, r + 0, dc + 0, n + 0 from scaled order by id")),
              dump({{text("1"), text("12.34"), text("12.34"), text("12.34"), text("12.34"), text("12.34")},
                    {text("2"), text("99.99"), text("99.99"), text("99.99"), text("99.99"), text("99.99")},
                    {text("3"), text("0.5"), text("0.5"), text("0.5"), text("0.5"), text("0.5")},
                    {text("5"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}))
        << log().constData();
}

// A partial or expression unique index of SQLite keeps apart rows the target's
// key must not refuse: the table is created and every row arrives.
TEST_F(TransferTest, SqliteUniqueIndexesOverExpressionsOrPartsRefuseNoRow)
{
    // sp_a is unique only where b = 1, and sp_lower is over lower(a); the rows include two 'x' and
    // an 'X' that the target's key must not refuse.
    m_config->resetSqlite({QStringLiteral("create table sp (id integer, a text, b integer)"),
                           QStringLiteral("create unique index sp_a on sp (a) where b = 1"),
                           QStringLiteral("create unique index sp_lower on sp (lower(a), id)"),
                           QStringLiteral("insert into sp values (1, 'x', 1), (2, 'x', 2), (3, 'X', 2)")});
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("sp")});
    EXPECT_EQ(errorLog(), QByteArray()) << log().constData();
    // An index over an expression is not created at all; the partial one is created without
    // unique.
    EXPECT_TRUE(log().contains("Note: table sp, key sp_lower: not created, it is over an expression\r\n")) << log().constData();
    EXPECT_TRUE(log().contains("Note: table sp, key sp_a: created not unique, the source keeps only some of its rows apart\r\n"))
        << log().constData();
    EXPECT_EQ(dump(rows("select id, a, b from sp order by id")),
              dump({{text("1"), text("x"), text("1")}, {text("2"), text("x"), text("2")}, {text("3"), text("X"), text("2")}}));
}

// A unique key lets NULLs repeat in SQLite, MariaDB and PostgreSQL alike: such a key
// of a table without a primary key stays a unique key over nullable columns, and
// every row arrives with its NULLs.
TEST_F(TransferTest, NullsInAUniqueKeyArriveAsTheSourceHoldsThem)
{
    // Two unique keys, one over a and one over (a, b); the rows repeat (NULL, NULL), which each
    // source allows.
    const QStringList create
        = {QStringLiteral("create table un (a varchar(10) unique, b integer, n integer, unique (a, b))"),
           QStringLiteral("insert into un values (null, null, 1), (null, null, 2), ('', null, 3), ('z', 4, 4)")};
    m_config->resetSqlite(create);
    const QByteArray source = m_config->mariaDbSource().toUtf8();
    query(m_config->db(), "drop table if exists un", source);
    for (const QString& sql : create)
        query(m_config->db(), sql.toUtf8(), source);
    // The same table is copied from SQLite and from MariaDB in turn, the target table dropped
    // before each.
    for (const char* dsn : {OdbcConfig::kSqliteDsn, OdbcConfig::kMariaDbDsn}) {
        SCOPED_TRACE(dsn);
        rows("drop table if exists un");
        transfer(dsn, {QStringLiteral("un")});
        EXPECT_EQ(errorLog(), QByteArray()) << log().constData();
        // Both NULL rows arrive, so the created unique keys allow NULL to repeat.
        EXPECT_EQ(dump(rows("select n, a, b from un order by n")),
                  dump({{text("1"), std::nullopt, std::nullopt},
                        {text("2"), std::nullopt, std::nullopt},
                        {text("3"), text(""), std::nullopt},
                        {text("4"), text("z"), text("4")}}));
    }
}

// A key the source holds over texts that take more than the target's 3,072 bytes
// of a key in utf8mb4 (four varchar(255), or two latin1 varchar(700)) is made
// all the same, on prefixes: the table and its rows arrive.
TEST_F(TransferTest, AKeyWiderInUtf8mb4ThanTheSourcesIsStillMade)
{
    // Four varchar(255) key columns take 4 × 255 × 4 = 4080 bytes in utf8mb4, over 3072; two
    // latin1 varchar(700) take 2 × 700 × 4 = 5600 bytes there.
    m_config->resetSqlite({QStringLiteral("create table wide (a varchar(255) not null, b varchar(255) not null, c varchar(255) "
                                          "not null, d varchar(255) not null, primary key (a, b, c, d))"),
                           QStringLiteral("insert into wide values ('a', 'b', 'c', 'd'), ('a', 'b', 'c', 'e')")});
    const QByteArray source = m_config->mariaDbSource().toUtf8();
    query(m_config->db(), "drop table if exists wide", source);
    query(m_config->db(),
          "create table wide (a varchar(700) character set latin1 not null, b varchar(700) character set latin1 not null, "
          "primary key (a, b))",
          source);
    query(m_config->db(), "insert into wide values ('a', 'b'), ('a', 'c')", source);
    // Each source is copied into an empty target in turn, and the table must then exist.
    for (const char* dsn : {OdbcConfig::kSqliteDsn, OdbcConfig::kMariaDbDsn}) {
        SCOPED_TRACE(dsn);
        rows("drop table if exists wide");
        transfer(dsn, {QStringLiteral("wide")});
        EXPECT_EQ(errorLog(), QByteArray()) << log().constData();
        EXPECT_EQ(dump(rows("select count(*) from information_schema.TABLES where TABLE_SCHEMA = database() and TABLE_NAME = "
                            "'wide'")),
                  dump({{text("1")}}));
        // The room is shared: no column keeps a prefix too short to tell values apart.
        EXPECT_EQ(dump(rows("select min(SUB_PART) >= 192 from information_schema.STATISTICS where TABLE_SCHEMA = database() "
                            "and TABLE_NAME = 'wide'")),
                  dump({{text("1")}}));
    }
}

} // namespace
