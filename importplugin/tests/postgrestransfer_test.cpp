#include "transferfixture.h"

#include "testsupport/privatepostgres.h"

#include <gtest/gtest.h>

namespace {

using namespace ilquent;
using namespace ilquent::testing;

// Transfers from the tests' own PostgreSQL cluster; without it the test skips
// visibly, which tools/test counts as a failure.
class PostgresTransferTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        if (IsSkipped())
            return;
        if (!m_config->postgres())
            GTEST_SKIP() << "the tests' PostgreSQL cluster did not start: " << m_config->postgresFailure().toStdString();
    }
};

// PostgreSQL compares text byte for byte: keys that differ by case or a trailing
// blank each arrive, as do bytea keys.
TEST_F(PostgresTransferTest, KeysKeepApartWhatPostgresKeepsApart)
{
    m_config->runPostgres({QStringLiteral("drop table if exists codes"),
                           QStringLiteral("create table codes (code varchar(5) primary key, name text unique, b bytea unique, "
                                          "n integer)"),
                           QString::fromUtf8("insert into codes values ('A', 'x', '\\x41', 1), ('a', 'X', '\\x61', 2), "
                                             "('a ', 'x ', '\\x6120', 3), ('É', 'é', '\\x4120', 4)")});
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("codes")});
    EXPECT_EQ(errorLog(), QByteArray());
    EXPECT_EQ(dump(rows("select n, hex(code), hex(name), hex(b) from codes order by n")),
              dump({{text("1"), text("41"), text("78"), text("41")},
                    {text("2"), text("61"), text("58"), text("61")},
                    {text("3"), text("6120"), text("7820"), text("6120")},
                    {text("4"), text("C389"), text("C3A9"), text("4120")}}));
}

// A source that stops answering (SIGSTOP) during its first read of a table ends the
// transfer once the silence has passed: the server is named, the tables read
// before stay in the target.
TEST_F(PostgresTransferTest, ASilentSourceEndsTheTransferNamedKeepingWhatCameBefore)
{
    m_config->runPostgres({QStringLiteral("drop table if exists first_one"), QStringLiteral("drop table if exists frozen"),
                           QStringLiteral("create table first_one (id integer primary key)"),
                           QStringLiteral("insert into first_one select generate_series(1, 100)"),
                           QStringLiteral("create table frozen (id integer primary key)"),
                           QStringLiteral("insert into frozen values (1)")});
    testsupport::PrivatePostgres& postgres = *m_config->postgres();
    m_engine.SilenceSeconds = 4;
    const ResumeLater resumeLater([&] { return postgres.resume(); });
    int reads = 0;
    bool paused = false;
    m_onProgress = [&](const QString& table) {
        if (table == QLatin1String("Retrieving table data") && ++reads == 2)
            paused = postgres.pause();
    };
    transfer(OdbcConfig::kPostgresDsn, {QStringLiteral("first_one"), QStringLiteral("frozen"), QStringLiteral("first_one")});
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
    EXPECT_EQ(dump(rows("show tables")), dump({{text("first_one")}}));
}

TEST_F(PostgresTransferTest, ASilentTargetEndsAPostgresTransferTooKeepingItsRows)
{
    m_config->runPostgres({QStringLiteral("drop table if exists big"), QStringLiteral("create table big (a integer, b text)"),
                           QStringLiteral("insert into big select i, repeat('x', 1000) from generate_series(1, 25000) i")});
    transferIntoATargetThatFallsSilent(OdbcConfig::kPostgresDsn, QStringLiteral("big"), 25000);
}

// Each PostgreSQL value arrives as the source holds it, or is refused and named
// with its row: money as a decimal, a uuid as its text, an unbounded numeric, an
// oid, an interval and bit strings in columns that hold them; an infinite date or
// time is no MySQL value.
TEST_F(PostgresTransferTest, EveryPostgresValueArrivesExactlyOrIsNamed)
{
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

} // namespace
