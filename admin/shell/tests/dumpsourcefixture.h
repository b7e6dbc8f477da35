#pragma once

#include "admin/shell/dumpprofiles.h"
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

// A stored profile that dumps `tables` of the private server's database to `script`
// (tables and data).
inline quarim::TMySQLDumpOptions& storedScriptProfile(quarim::TMySQLDumpOptionList& profiles, const QString& name,
                                                      const testsupport::PrivateDb& db, const QString& databaseName,
                                                      const QString& tables, const QString& script)
{
    quarim::TMySQLDumpOptions& p = *profiles.AddProfile(name);
    p.SourceServer = db.host;
    p.SourcePort = QString::number(db.port);
    p.SourceUserName = db.user;
    p.SourcePwd = db.password;
    p.SourceDatabase = databaseName;
    p.SourceTables = tables;
    p.TargetDatabase = QStringLiteral("copy");
    p.DumpFile = script;
    for (const auto option : {mysqlaccess::toCreateTables, mysqlaccess::toCreateRecords, mysqlaccess::toDumpToFile})
        p.TargetOptions.set(option);
    return p;
}

} // namespace quarimtest
