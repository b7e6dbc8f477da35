#include "odbcfixture.h"

#include "importplugin/catalog.h"
#include "importplugin/odbc/odbc.h"
#include "importplugin/toc2my.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/names/mysqlnames.h"
#include "testsupport/hardnames.h"
#include "testsupport/scriptedmysqlclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace ilquent;
using namespace ilquent::testing;

QByteArray text(const char* t)
{
    return QByteArray(t);
}

// Rows as readable text, so a failed comparison shows the values.
std::string dump(const QList<Row>& rows)
{
    std::string out;
    for (const Row& row : rows) {
        for (const auto& value : row)
            out += (value ? "'" + value->toStdString() + "'" : std::string("NULL")) + " | ";
        out += "\n";
    }
    return out;
}

// One transfer into a scratch database, with its own state and temporary folders.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_config = OdbcConfig::instance();
        if (!m_config)
            GTEST_SKIP() << "private MariaDB server not configured (run through tools/test)";
        m_target = std::make_unique<testsupport::TempDatabase>(m_config->db(), QStringLiteral("ilq"));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        configure(m_server, m_config->db(), m_target->name());
        m_engine.OnProgress = [this](const QString& overall, const QString& table, int, int) {
            if (overall != QLatin1String("*"))
                m_overall = overall;
            if (table != QLatin1String("*"))
                m_table = table;
            if (m_onProgress)
                m_onProgress(table);
        };
    }
    void TearDown() override
    {
        qunsetenv("TMPDIR");
        qunsetenv("XDG_STATE_HOME");
    }

    void transfer(const char* dsn, const QStringList& tables, const std::function<void()>& afterPrepare = {})
    {
        odbc::Connection source;
        source.connect(QLatin1String(dsn));
        m_engine.QuoteChar = source.infoText(SQL_IDENTIFIER_QUOTE_CHAR);
        Catalog catalog(source);
        m_engine.Prepare(catalog, tables);
        if (afterPrepare)
            afterPrepare();
        m_engine.Execute(source, m_server);
    }
    QList<Row> rows(const QByteArray& sql) { return query(m_config->db(), sql, m_target->name().toUtf8()); }
    QString logPath() const { return m_state.path() + QStringLiteral("/quarim/odbc2mysql.log"); }
    QByteArray log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no log)");
    }
    QStringList workFiles() const { return QDir(m_temp.path()).entryList(QDir::Files); }
    // The final report with errors, which names the log.
    QString finishedWithErrors(int count) const
    {
        return QStringLiteral("Finished with %1 errors (see %2)").arg(count).arg(logPath());
    }

    OdbcConfig* m_config = nullptr;
    std::unique_ptr<testsupport::TempDatabase> m_target;
    QTemporaryDir m_state;
    QTemporaryDir m_temp;
    mysqlaccess::TMySQLServer m_server;
    Toc2my m_engine;
    QString m_overall;
    QString m_table;
    std::function<void(const QString&)> m_onProgress;
};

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

TEST_F(TransferTest, CopiesSqliteTablesValueByValue)
{
    m_config->resetSqlite(kCustomers);
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("CUSTOMERS")});
    EXPECT_EQ(m_overall.toStdString(), std::string("Finished")) << log().constData();
    EXPECT_EQ(m_table, QStringLiteral("Transfer finished"));
    EXPECT_EQ(log(), QByteArray());

    const QList<Row> got = rows("select id, name, note, hex(photo), born, seen, amount, score from customers order by id");
    const QList<Row> expected = {
        {text("1"), text("O'Brien"), text(""), text(""), text("1970-01-01"), text("2024-02-29 13:45:10"), text("12.34"),
         text("0.1")},
        {text("2"), text("Сергей Иванов"), text("Ёж\nи \"ящик\""), text("00FF00"), text("2038-12-31"),
         text("1969-07-20 20:17:40"), text("-0.01"), text("-1.5e300")},
        {text("3"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(dump(got), dump(expected));
    const QList<Row> create = rows("show create table customers");
    ASSERT_EQ(create.size(), 1);
    EXPECT_TRUE(create[0][1]->contains("PRIMARY KEY (`id`)")) << create[0][1]->constData();
    EXPECT_TRUE(create[0][1]->contains("UNIQUE KEY `customers_name` (`name`)")) << create[0][1]->constData();
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(TransferTest, NonAsciiColumnsAndInfiniteRealsKeepTheirRows)
{
    m_config->resetSqlite({QString::fromUtf8("create table люди (id integer not null, \"имя\" varchar(20), вес real)"),
                           QString::fromUtf8("insert into люди values (1, 'Жёлтый', 1e999), (2, 'Ёж', -1e999), (3, 'ok', 2.5)")});
    transfer(OdbcConfig::kSqliteDsn, {QString::fromUtf8("люди")});
    EXPECT_EQ(dump(rows("select id, `имя`, `вес` from `люди` order by id")),
              dump({{text("1"), text("Жёлтый"), std::nullopt},
                    {text("2"), text("Ёж"), std::nullopt},
                    {text("3"), text("ok"), text("2.5")}}));
    // Each value that could not be stored is one error, named by table, row and column.
    EXPECT_EQ(m_overall, finishedWithErrors(2)) << log().constData();
    EXPECT_TRUE(log().contains("Table люди, row 1, column вес: the value inf cannot be stored; written as NULL"))
        << log().constData();
    EXPECT_TRUE(log().contains("Table люди, row 2, column вес: the value -inf cannot be stored")) << log().constData();
}

// Tables and columns whose names MySQL would misread bare are created, filled and
// read back under their own names.
TEST_F(TransferTest, HardNamesKeepTheirTablesAndColumns)
{
    const QStringList& names = testsupport::hardNames();
    QStringList script;
    for (const QString& name : names) {
        const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
        script << QStringLiteral("create table ") + quoted + QStringLiteral(" (") + quoted
                + QStringLiteral(" integer not null, v varchar(10))")
               << QStringLiteral("create unique index ") + QLatin1Char('"') + name + QStringLiteral(" key\" on ") + quoted
                + QLatin1Char('(') + quoted + QLatin1Char(')')
               << QStringLiteral("insert into ") + quoted + QStringLiteral(" values (7, 'x')");
    }
    m_config->resetSqlite(script);
    transfer(OdbcConfig::kSqliteDsn, names);
    EXPECT_EQ(m_overall.toStdString(), std::string("Finished")) << log().constData();
    for (const QString& name : names) {
        const QByteArray quoted = mysqlaccess::BacktickedName(name).toUtf8();
        EXPECT_EQ(dump(rows("select " + quoted + ", v from " + quoted)), dump({{text("7"), text("x")}})) << qPrintable(name);
    }
}

TEST_F(TransferTest, CopiesMariaDbValuesExactlyThroughItsDriver)
{
    const QByteArray source = m_config->mariaDbSource().toUtf8();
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
    EXPECT_EQ(m_overall.toStdString(), std::string("Finished")) << log().constData();
    const QList<Row> expected = {
        {text("1"), text("18446744073709551615"), text("12345678901234567890.0123456789"), text("1.7976931348623157e308"),
         text("Привет"), text("1")},
        {text("2"), text("0"), text("-0.0000000001"), text("-2.2250738585072014e-308"), text(""), text("0")},
        {text("3"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(dump(rows("select id, u, d, f, t, b from nums order by id")), dump(expected));
}

TEST_F(TransferTest, ALongSourceNameIsReadWholeAndWrittenCut)
{
    const QString name = QStringLiteral("long name ") + QString(60, QLatin1Char('x'));
    m_config->resetSqlite(
        {QStringLiteral("create table \"%1\" (a integer)").arg(name), QStringLiteral("insert into \"%1\" values (7)").arg(name)});
    transfer(OdbcConfig::kSqliteDsn, {name});
    EXPECT_EQ(m_overall.toStdString(), std::string("Finished")) << log().constData();
    const QByteArray cut = name.left(64).toUtf8();
    EXPECT_EQ(dump(rows("select a from `" + cut + "`")), dump({{text("7")}}));
}

TEST_F(TransferTest, AnUnmappedTypeFailsItsCreateAndEveryRow)
{
    m_config->resetSqlite({QStringLiteral("create table odd (a integer, b varchar(5))"),
                           QStringLiteral("insert into odd values (1, 'x')"), QStringLiteral("insert into odd values (2, 'y')")});
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("odd")}, [this] {
        // As a column of a type code the map does not know.
        m_engine.Sources[0].Columns[1].DataType = 42;
        m_engine.Convert();
    });
    EXPECT_EQ(m_overall, finishedWithErrors(3));
    const QString table = m_target->name() + QStringLiteral(".odd");
    const QByteArray expected
        = "1064 - You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server "
          "version for the right syntax to use near ')' at line 1 - Error executing statement: "
          "\"create table odd (a integer, b );\"\r\n"
          "1146 - Table '"
        + table.toUtf8()
        + "' doesn't exist - Error executing statement: "
          "\"insert into odd values (1, 'x') ;\"\r\n"
          "1146 - Table '"
        + table.toUtf8()
        + "' doesn't exist - Error executing statement: "
          "\"insert into odd values (2, 'y') ;\"\r\n";
    EXPECT_EQ(log(), expected);
}

TEST_F(TransferTest, AnExistingTableReceivesTheRows)
{
    m_config->resetSqlite(
        {QStringLiteral("create table items (a integer, b varchar(5))"), QStringLiteral("insert into items values (1, 'x')")});
    rows("create table items (a int, b varchar(5))");
    rows("insert into items values (0, 'old')");
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("items")});
    EXPECT_EQ(m_overall, finishedWithErrors(1));
    EXPECT_TRUE(log().startsWith("1050 - Table 'items' already exists - Error executing statement: \"create table items"))
        << log().constData();
    EXPECT_EQ(dump(rows("select a, b from items order by a")), dump({{text("0"), text("old")}, {text("1"), text("x")}}));
}

TEST_F(TransferTest, ALogThatCannotBeMadeStopsTheTransferWithOneError)
{
    m_config->resetSqlite({QStringLiteral("create table items (a integer)")});
    QFile blocker(m_state.path() + QStringLiteral("/quarim"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("items")});
    EXPECT_EQ(m_overall, finishedWithErrors(1));
    EXPECT_TRUE(rows("show tables").isEmpty());
}

TEST_F(TransferTest, StopDuringRetrievalLeavesNoRowsAndNoWorkFile)
{
    QStringList script = {QStringLiteral("create table big (a integer, b varchar(10))")};
    script.append(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 25000) "
                                 "insert into big select i, 'row' from n"));
    m_config->resetSqlite(script);
    m_onProgress = [this](const QString& table) {
        if (table.startsWith(QLatin1String("Retrieving table data (batch")))
            m_engine.Stop = true;
    };
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("big")});
    EXPECT_EQ(m_overall.toStdString(), std::string("Stopped before completing"));
    EXPECT_EQ(m_table, QString());
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(rows("show tables").isEmpty());
}

TEST_F(TransferTest, ACleanRunLeavesAnEmptyOwnerOnlyLogAndOwnerOnlyWorkFiles)
{
    QStringList script = {QStringLiteral("create table big (a integer, b varchar(10))")};
    script.append(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500) "
                                 "insert into big select i, 'row' from n"));
    m_config->resetSqlite(script);
    QStringList modes;
    QStringList tableTexts;
    m_onProgress = [&](const QString& table) {
        tableTexts.append(table);
        for (const QFileInfo& file : QDir(m_temp.path()).entryInfoList(QDir::Files))
            modes.append(file.fileName().left(3) + QString::number(file.permissions() & 0x7777, 16));
    };
    transfer(OdbcConfig::kSqliteDsn, {QStringLiteral("big")});
    EXPECT_EQ(m_overall.toStdString(), std::string("Finished"));
    EXPECT_EQ(log(), QByteArray());
    EXPECT_EQ(QFileInfo(logPath()).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(logPath()).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_FALSE(modes.isEmpty());
    EXPECT_EQ(modes.front(), QStringLiteral("dmp6600"));
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(tableTexts.contains(QStringLiteral("Retrieving table data (batch 1 in batches of 1000)")));
    EXPECT_EQ(dump(rows("select count(*), sum(a) from big")), dump({{text("2500"), text("3126250")}}));
}

// The lines of a table run in transactions of up to 1000; when the server loses the
// connection mid-transaction every line of that transaction is lost with it.
TEST_F(TransferTest, RunsRowsInTransactionsAndLogsEveryLineARollbackTookAway)
{
    QStringList script = {QStringLiteral("create table big (a integer)")};
    script.append(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2003) "
                                 "insert into big select i from n"));
    m_config->resetSqlite(script);
    testsupport::ScriptedMySqlClient client;
    client.replies.insert("insert into big values (2002) ;", {2013, "Lost connection to server during query", {}, {}});
    mysqlaccess::TMySQLServer scripted(&client);
    odbc::Connection source;
    source.connect(QLatin1String(OdbcConfig::kSqliteDsn));
    Catalog catalog(source);
    m_engine.Prepare(catalog, {QStringLiteral("big")});
    m_engine.Execute(source, scripted);

    EXPECT_EQ(m_overall, finishedWithErrors(2));
    QByteArrayList statements;
    for (const QByteArray& sent : client.sent)
        if (!sent.startsWith("insert into big values ("))
            statements.append(sent);
    EXPECT_EQ(statements,
              QByteArrayList({"create table big (a integer);", "start transaction", "commit", "start transaction", "commit",
                              "start transaction", "start transaction", "commit"}));
    const QByteArrayList lines = log().split('\n');
    ASSERT_EQ(lines.size(), 3) << log().constData();
    EXPECT_EQ(lines[0],
              QByteArray("2013 - Lost connection to server during query - Error executing statement: "
                         "\"insert into big values (2001) ;\"\r"));
    EXPECT_TRUE(lines[1].contains("(2002)")) << lines[1].constData();
}

} // namespace
