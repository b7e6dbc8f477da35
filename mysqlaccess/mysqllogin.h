#pragma once

#include "mysqlaccess/ports/logindialog.h"

#include <QString>

namespace mysqlaccess {

// The "Database Login" dialog (the program's `dialog`): shows the server, the port, the user name and the
// password; on OK the four values are handed back and the result is true, on
// Cancel nothing changes.
bool TMySQLLogin(LoginDialog& dialog, QString& server, QString& port, QString& userName, QString& password);

} // namespace mysqlaccess
