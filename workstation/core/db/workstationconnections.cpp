/*
 * Sets up the main window's three database connections with their built-in defaults. At start-up,
 * host, port, user and password of the first two can be overwritten together, along with their
 * database names; the third is left at port 0 here.
 */
#include "workstation/core/db/workstationconnections.h"

namespace workstation {

namespace {
constexpr int kMySqlPort = 3306;
}

WorkstationConnections::WorkstationConnections()
{
    payConn.setPort(kMySqlPort);
    payConn.setDatabase(QStringLiteral("winzelk"));
    tlgConnection.setHostName(QStringLiteral("127.0.0.1"));
    tlgConnection.setPort(kMySqlPort);
    tlgConnection.setDatabase(QStringLiteral("tlgdb"));
    protocolConnection.setPort(0);
}

void WorkstationConnections::applySettings(const QString& host, int port, const QString& user, const QString& password,
                                           const QString& databaseName, const QString& tlgDatabaseName)
{
    // Both connections get the same server and credentials; only their database names differ.
    for (DbConnection* c : {&payConn, &tlgConnection}) {
        c->setHostName(host);
        c->setPort(port);
        c->setUser(user);
        c->setPassword(password);
    }
    payConn.setDatabase(databaseName);
    tlgConnection.setDatabase(tlgDatabaseName);
}

} // namespace workstation
