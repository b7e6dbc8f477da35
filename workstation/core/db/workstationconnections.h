#pragma once

#include "workstation/core/db/dbconnection.h"

namespace workstation {

// The main window's three connections with their built-in settings; start-up
// fills the first two from the settings file only when that file is valid, the
// journal fills the third itself.
struct WorkstationConnections {
    WorkstationConnections();

    // Main database (`MainDatabase`) and telegram database (`TelegramDatabase`)
    // on one server.
    void applySettings(const QString& host, int port, const QString& user, const QString& password, const QString& databaseName,
                       const QString& tlgDatabaseName);

    DbConnection payConn;            // PayConn
    DbConnection tlgConnection;      // TlgConnection
    DbConnection protocolConnection; // ProtocolConnection
};

} // namespace workstation
