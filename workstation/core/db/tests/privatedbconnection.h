#pragma once

#include "testsupport/privatedb.h"
#include "workstation/core/db/dbconnection.h"

#include <QString>

namespace workstation::test {

// A workstation connection to the private server, on `database` where one is named.
inline void pointAtPrivateDb(DbConnection& connection, const testsupport::PrivateDb& db, const QString& database = {})
{
    connection.setHostName(db.host);
    connection.setPort(int(db.port));
    connection.setUser(db.user);
    connection.setPassword(db.password);
    if (!database.isEmpty())
        connection.setDatabase(database);
}

} // namespace workstation::test
