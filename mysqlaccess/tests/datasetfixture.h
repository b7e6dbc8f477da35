#pragma once

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "testsupport/privatedb.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/testaccess.h"

#include <QProcess>
#include <QString>

#include <functional>

#include <gtest/gtest.h>

namespace mysqlaccess::test {

inline void configure(TMySQLServer& server, const testsupport::PrivateDb& db)
{
    server.SetHost(db.host);
    server.SetPort(quint16(db.port));
    server.SetUserName(db.user);
    server.SetPassword(db.password);
}

inline QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// A connected server on a database of its own, for tests that make it inside
// their own fixtures.
struct ServerOnTempDb {
    explicit ServerOnTempDb(const testsupport::PrivateDb& db)
        : temp(db)
    {
        configure(server, db);
        server.SetDatabaseName(temp.name());
        server.Open();
    }
    void exec(const QString& sql) { server.ExecSQL(sql); }

    testsupport::TempDatabase temp;
    testsupport::TestAccess access;
    TMySQLServer server{access};
};

// A test with a connected server on a database of its own (skipped without the
// private server).
class ServerTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        configure(m_server, db());
        m_server.SetDatabaseName(databaseName());
        m_server.Open();
    }
    void exec(const QString& sql) { m_server.ExecSQL(sql); }
    testsupport::TestAccess m_access;
    TMySQLServer m_server{m_access};
};

// The server's zone tables lack a named zone until they are loaded.
inline void loadZone(const testsupport::PrivateDb& db, TMySQLServer& server, const QString& zone)
{
    TMySQLDataset known;
    known.SetServer(&server);
    known.SetSQL(QStringLiteral("select count(*) from mysql.time_zone_name where Name = '%1'").arg(zone));
    known.Open();
    if (known.Fields(0)->AsInteger() > 0)
        return;
    QProcess tzinfo;
    tzinfo.start(QStringLiteral("mariadb-tzinfo-to-sql"), {QStringLiteral("/usr/share/zoneinfo/") + zone, zone});
    ASSERT_TRUE(tzinfo.waitForFinished(60000) && tzinfo.exitCode() == 0) << tzinfo.readAllStandardError().constData();
    // Two tests loading it at once: the second's name is refused, its rows left unnamed.
    QByteArray script = tzinfo.readAllStandardOutput();
    script.replace("INSERT INTO time_zone_name", "INSERT IGNORE INTO time_zone_name");
    ASSERT_TRUE(db.execScript(script, "mysql"));
}

} // namespace mysqlaccess::test
