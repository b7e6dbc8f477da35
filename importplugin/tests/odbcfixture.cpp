/*
 * Builds the tests' ODBC setup once per process. OdbcConfig writes odbcinst.ini and odbc.ini into
 * its temporary folder, points the ODBC environment variables at them, and creates a scratch
 * source database on the private server named after the process ID; its destructor drops that
 * database again. resetSqlite and runPostgres feed the SQLite file and the PostgreSQL cluster
 * through ODBC connections, and postgres() starts the cluster on first use. query and configure
 * are free helpers that reach the private MySQL server directly through the C client, and set a
 * TMySQLServer up for it.
 */
#include "odbcfixture.h"

#include "importplugin/odbc/odbc.h"
#include "mysqlaccess/mysqlserver.h"
#include "testsupport/network.h"

#include <QFile>
#include <gtest/gtest.h>
#include <mysql.h>

#include <unistd.h>

namespace ilquent::testing {
namespace {

// Absolute driver paths written into odbcinst.ini; the drivers must be installed at exactly these
// places.
constexpr const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
constexpr const char* kMariaDbDriver = "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so";
constexpr const char* kPostgresDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

} // namespace

OdbcConfig* OdbcConfig::instance()
{
    // The function-local static is built on the first call only. It stays null for the whole run
    // when the environment describes no private server, so every later call returns nullptr at
    // once. Its destructor runs at process exit.
    static std::unique_ptr<OdbcConfig> config = []() -> std::unique_ptr<OdbcConfig> {
        auto db = testsupport::PrivateDb::fromEnvironment();
        if (!db)
            return nullptr;
        return std::unique_ptr<OdbcConfig>(new OdbcConfig(*db));
    }();
    return config.get();
}

// m_folder reads m_dir's path in the initialiser list, which works only because m_dir is declared
// before m_folder. The process ID in the database name keeps test processes running side by side
// apart. The PostgreSQL port is picked here, long before the cluster starts.
OdbcConfig::OdbcConfig(const testsupport::PrivateDb& db)
    : m_db(db)
    , m_folder(m_dir.path())
    , m_sourceDatabase(QStringLiteral("ilq_src_%1").arg(::getpid()))
    , m_postgresPort(testsupport::freePort())
{
    // The SQLite driver stays loaded until exit so that a leak report can name it.
    writeFile(m_folder + QStringLiteral("/odbcinst.ini"),
              QStringLiteral("[SQLite3]\nDriver=%1\nDontDLClose=1\n\n[MariaDB]\nDriver=%2\n\n[PostgreSQL]\nDriver=%3\n")
                  .arg(QLatin1String(kSqliteDriver), QLatin1String(kMariaDbDriver), QLatin1String(kPostgresDriver)));
    // This block is inserted as %4 into two sections. "Test MariaDB" follows it with USER and
    // PASSWORD; "No Login MariaDB" ends after it, without them.
    const QString mariaDb = QStringLiteral("Driver=MariaDB\nSERVER=%1\nPORT=%2\nDATABASE=%3\nCHARSET=utf8mb4\n")
                                .arg(db.host)
                                .arg(db.port)
                                .arg(m_sourceDatabase);
    const QString postgres
        = QStringLiteral("\n[%1]\nDriver=PostgreSQL\nServername=127.0.0.1\nPort=%2\nDatabase=%3\n"
                         "Username=%4\n")
              .arg(QLatin1String(kPostgresDsn))
              .arg(m_postgresPort)
              .arg(QLatin1String(testsupport::PrivatePostgres::kDatabase), QLatin1String(testsupport::PrivatePostgres::kUser));
    // All seven values go in through one multi-argument arg call, and %4 is filled at both of its
    // places. Done this way, a path or password holding text such as %1 is not substituted again,
    // as it would be by a chain of single arg calls.
    writeFile(m_folder + QStringLiteral("/odbc.ini"),
              QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\n\n[%3]\n%4USER=%5\nPASSWORD=%6\n\n[%7]\n%4")
                      .arg(QLatin1String(kSqliteDsn), sqlitePath(), QLatin1String(kMariaDbDsn), mariaDb, db.user, db.password,
                           QLatin1String(kNoLoginDsn))
                  + postgres);
    // Every odbc::Connection opened later in this process finds its drivers and data sources
    // through these two variables.
    qputenv("ODBCSYSINI", QFile::encodeName(m_folder));
    qputenv("ODBCINI", QFile::encodeName(m_folder + QStringLiteral("/odbc.ini")));
    // Dropped first, so a database left behind by an earlier process with the same ID starts out
    // empty.
    m_db.exec("DROP DATABASE IF EXISTS `" + m_sourceDatabase.toUtf8() + "`");
    m_db.exec("CREATE DATABASE `" + m_sourceDatabase.toUtf8() + "`");
}

OdbcConfig::~OdbcConfig()
{
    // Runs after the tests, so a failure here is nobody's to report.
    MYSQL* handle = mysql_init(nullptr);
    const QByteArray host = m_db.host.toUtf8(), user = m_db.user.toUtf8(), password = m_db.password.toUtf8();
    // Connects with no default database, since the statement names the database to drop. If the
    // connection fails, the database is left in place.
    if (mysql_real_connect(handle, host.constData(), user.constData(), password.constData(), nullptr, m_db.port, nullptr, 0)) {
        const QByteArray drop = "DROP DATABASE IF EXISTS `" + m_sourceDatabase.toUtf8() + "`";
        mysql_real_query(handle, drop.constData(), drop.size());
    }
    // Called whether or not the connect succeeded, which frees the handle that mysql_init made.
    mysql_close(handle);
}

void OdbcConfig::resetSqlite(const QStringList& statements) const
{
    // Removing the file first means connecting creates an empty SQLite database, so the statements
    // always run on a fresh schema.
    QFile::remove(sqlitePath());
    odbc::Connection connection;
    connection.connect(QLatin1String(kSqliteDsn));
    for (const QString& sql : statements) {
        odbc::Statement statement(connection);
        statement.execDirect(sql);
    }
}

testsupport::PrivatePostgres* OdbcConfig::postgres()
{
    // Only the first call constructs the cluster. A failed start is kept, so later calls return
    // nullptr again without retrying, and postgresFailure keeps the reason.
    if (!m_postgres)
        m_postgres = std::make_unique<testsupport::PrivatePostgres>(m_postgresPort);
    return m_postgres->started() ? m_postgres.get() : nullptr;
}

QString OdbcConfig::postgresFailure() const
{
    // Empty until postgres() has been called once.
    return m_postgres ? m_postgres->failure() : QString();
}

void OdbcConfig::runPostgres(const QStringList& statements) const
{
    odbc::Connection connection;
    connection.connect(QLatin1String(kPostgresDsn));
    for (const QString& sql : statements) {
        odbc::Statement statement(connection);
        statement.execDirect(sql);
    }
}

// Each call opens its own connection in utf8mb4 and closes it again; an empty database name
// connects with no default database. A connection or statement error is recorded as a non-fatal
// test failure and yields whatever rows were gathered, which is none.
QList<Row> query(const testsupport::PrivateDb& db, const QByteArray& sql, const QByteArray& database)
{
    QList<Row> rows;
    MYSQL* handle = mysql_init(nullptr);
    mysql_options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = db.host.toUtf8(), user = db.user.toUtf8(), password = db.password.toUtf8();
    if (!mysql_real_connect(handle, host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(), db.port, nullptr, 0)) {
        ADD_FAILURE() << mysql_error(handle);
        mysql_close(handle);
        return rows;
    }
    if (mysql_real_query(handle, sql.constData(), sql.size()) != 0) {
        ADD_FAILURE() << mysql_error(handle) << "\n" << sql.constData();
    } else if (MYSQL_RES* result = mysql_store_result(handle)) {
        const unsigned count = mysql_num_fields(result);
        while (MYSQL_ROW values = mysql_fetch_row(result)) {
            // The lengths are needed because a value may hold NUL bytes. A null pointer in the row
            // is SQL NULL and becomes nullopt, which keeps it apart from an empty string.
            const unsigned long* lengths = mysql_fetch_lengths(result);
            Row row;
            for (unsigned i = 0; i < count; ++i)
                row.append(values[i] ? std::optional<QByteArray>(QByteArray(values[i], qsizetype(lengths[i]))) : std::nullopt);
            rows.append(row);
        }
        mysql_free_result(result);
    }
    mysql_close(handle);
    return rows;
}

void configure(mysqlaccess::TMySQLServer& server, const testsupport::PrivateDb& db, const QString& database)
{
    server.SetHost(db.host);
    // The port is narrowed to quint16, the type SetPort takes.
    server.SetPort(quint16(db.port));
    server.SetUserName(db.user);
    server.SetPassword(db.password);
    server.SetDatabaseName(database);
}

} // namespace ilquent::testing
