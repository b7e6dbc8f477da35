#pragma once

#include "admin/shell/ports/childwindowsport.h"
#include "testsupport/privatedb.h"

namespace quarimtest {

// A dump from the private server's database, as when that database is selected.
inline quarim::DumpSource selectedDatabase(const testsupport::PrivateDb& db, const QString& databaseName)
{
    quarim::DumpSource s;
    s.fromSelection = true;
    s.host = db.host;
    s.port = quint16(db.port);
    s.userName = db.user;
    s.password = db.password;
    s.databaseName = databaseName;
    return s;
}

} // namespace quarimtest
