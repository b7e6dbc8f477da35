#pragma once

#include "mysqlaccess/client/mysqlclient.h"
#include "mysqlaccess/ports/statementwait.h"

#include <memory>

namespace mysqlaccess {

// MariaDB Connector/C. A program makes one in its entry and hands it to its
// connections through AccessServices. From the window's thread a call that may
// wait on the server runs under `wait`, so the window goes on meanwhile.
std::unique_ptr<MySqlClient> makeMariaDbClient(std::shared_ptr<StatementWait> wait = makeNoStatementWait());

} // namespace mysqlaccess
