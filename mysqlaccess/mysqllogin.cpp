#include "mysqlaccess/mysqllogin.h"

#include "mysqlaccess/accessservices.h"

namespace mysqlaccess {

bool TMySQLLogin(QString& server, QString& port, QString& userName, QString& password)
{
    const auto answer = accessServices().loginDialog->ask({server, port, userName, password});
    if (!answer)
        return false;
    server = answer->server;
    port = answer->port;
    userName = answer->userName;
    password = answer->password;
    return true;
}

} // namespace mysqlaccess
