/*
 * Copies the login dialog's answer into the caller's four connection strings and returns true; on
 * Cancel it returns false and leaves all four unchanged.
 */
#include "mysqlaccess/mysqllogin.h"

namespace mysqlaccess {

bool TMySQLLogin(LoginDialog& dialog, QString& server, QString& port, QString& userName, QString& password)
{
    const auto answer = dialog.ask({server, port, userName, password});
    if (!answer)
        return false;
    server = answer->server;
    port = answer->port;
    userName = answer->userName;
    password = answer->password;
    return true;
}

} // namespace mysqlaccess
