#pragma once

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "testsupport/privatedb.h"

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

// A connected server on a database of its own.
struct ServerOnTempDb {
    explicit ServerOnTempDb(const testsupport::PrivateDb& db) : temp(db)
    {
        configure(server, db);
        server.SetDatabaseName(temp.name());
        server.Open();
    }
    void exec(const QString& sql) { server.ExecSQL(sql); }

    testsupport::TempDatabase temp;
    TMySQLServer server;
};

} // namespace mysqlaccess::test
