#pragma once

#include <QString>

namespace mysqlaccess {

// The "Database Login" dialog: shows the server, the port, the user name and the
// password; on OK the four values are handed back and the result is true, on
// Cancel nothing changes.
bool TMySQLLogin(QString& server, QString& port, QString& userName, QString& password);

} // namespace mysqlaccess
