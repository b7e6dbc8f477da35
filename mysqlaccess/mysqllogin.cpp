#include "mysqlaccess/mysqllogin.h"

#include "platform/uiservice.h"

namespace mysqlaccess {

bool TMySQLLogin(QString& server, QString& port, QString& userName, QString& password)
{
    const auto answer =
        platform::ui().serverLogin(QStringLiteral("Database Login"), {server, port, {userName, password}});
    if (!answer)
        return false;
    server = answer->server;
    port = answer->port;
    userName = answer->credentials.user;
    password = answer->credentials.password;
    return true;
}

} // namespace mysqlaccess
