#pragma once

#include "mysqlaccess/client/mysqlclient.h"

#include <mysql.h>

namespace mysqlaccess {

// The statement prepared on the connection, each value sent to its marker in
// pieces, then run (see MySqlClient::executeBound).
BoundOutcome executeWithLongData(MYSQL* connection, QByteArrayView statement, const std::vector<QByteArrayView>& values);

} // namespace mysqlaccess
