#pragma once

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "testsupport/privatedb.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/testaccess.h"

#include <QString>

#include <functional>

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

} // namespace mysqlaccess::test
