#pragma once

#include "mysqlaccess/client/mysqlclient.h"
#include "mysqlaccess/ports/statementwait.h"

#include <memory>

namespace mysqlaccess {

// MariaDB Connector/C. A program makes one in its entry and hands it to its
// connections through AccessServices. With a `wait`, a call from the window's
// thread that may wait on the server runs under it, so the window goes on
// meanwhile (see makeWaitingClient).
std::unique_ptr<MySqlClient> makeMariaDbClient(std::shared_ptr<StatementWait> wait = nullptr);

} // namespace mysqlaccess
