#pragma once

#include "testsupport/privatedb.h"
#include "testsupport/privatepostgres.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace mysqlaccess {
class TMySQLServer;
}

namespace ilquent::testing {

using Row = QList<std::optional<QByteArray>>;

// An ODBC configuration of the test's own in a temporary folder (ODBCSYSINI and
// ODBCINI point at it), written once per process: the drivers "SQLite3" and
// "MariaDB", the data source "Test SQLite" over a file the tests fill, "Test MariaDB"
// over a scratch database of the private server, "No Login MariaDB" without its
// login data, and "Test PostgreSQL" over a PostgreSQL cluster of the tests' own,
// started when a test first asks for it.
class OdbcConfig {
public:
    static constexpr const char* kSqliteDsn = "Test SQLite";
    static constexpr const char* kMariaDbDsn = "Test MariaDB";
    static constexpr const char* kNoLoginDsn = "No Login MariaDB";
    static constexpr const char* kPostgresDsn = "Test PostgreSQL";

    // Nullptr (and the test skipped by the caller) without a private server.
    static OdbcConfig* instance();

    const QString& folder() const { return m_folder; }
    QString sqlitePath() const { return m_folder + QStringLiteral("/source.db"); }
    const QString& mariaDbSource() const { return m_sourceDatabase; }
    const testsupport::PrivateDb& db() const { return m_db; }

    // Starts the SQLite file afresh and runs the statements on it through ODBC.
    void resetSqlite(const QStringList& statements) const;
    // The PostgreSQL cluster, started on first use; nullptr when it cannot start
    // (postgresFailure() says why, for the test to skip with).
    testsupport::PrivatePostgres* postgres();
    QString postgresFailure() const;
    // Runs the statements on the PostgreSQL cluster through ODBC.
    void runPostgres(const QStringList& statements) const;

    ~OdbcConfig();

private:
    explicit OdbcConfig(const testsupport::PrivateDb& db);
    testsupport::PrivateDb m_db;
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_sourceDatabase;
    int m_postgresPort = 0;
    std::unique_ptr<testsupport::PrivatePostgres> m_postgres;
};

// Runs a statement on the private server in utf8mb4; the rows of its result.
QList<Row> query(const testsupport::PrivateDb& db, const QByteArray& sql, const QByteArray& database = {});
void configure(mysqlaccess::TMySQLServer& server, const testsupport::PrivateDb& db, const QString& database);

} // namespace ilquent::testing
