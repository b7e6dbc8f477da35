#pragma once

#include "admin/shell/settingsstore.h"
#include "mysqlaccess/model/admmodel.h"

#include <QString>

namespace quarim {

// The key of one stored connection.
QString ConnectionKey(const QString& connectionName);

// Adds one connection item per key below the servers key, in the store's order.
// A legacy plain "Password" is read when there is no "Pwd" and removed at once.
// programFolder is the default folder of saved queries (the connection's name is
// appended). Each connection is made with the program's access services.
void LoadConnections(SettingsStore& store, mysqlaccess::TAdmServers& servers, const QString& programFolder,
                     const mysqlaccess::AccessServices& access);
// Writes every connection under the key of its name, and its per-database settings.
void SaveConnections(SettingsStore& store, mysqlaccess::TAdmServers& servers);
// A saved connection that was renamed: the old key goes. A rename that only
// changes the case keeps the key (the same key) and gives it the new spelling.
void RetireRenamedConnection(SettingsStore& store, const QString& originalName, const QString& newName);

// Whether a per-database entry is worth storing.
bool KeepDbProps(const mysqlaccess::TAdmShowDbProps& props, bool showAllDBs);

} // namespace quarim
