#pragma once

#include "mysqlaccess/client/mysqlclient.h"
#include "mysqlaccess/ports/statementwait.h"

#include <memory>

namespace mysqlaccess {

// A client over another whose calls that may wait on the server (connecting,
// statements, reading and dropping rows) run on a worker thread when the window's
// thread makes them, while `wait` keeps the window going and offers Stop. Stop
// ends the statement from a connection of its own, made with what the stopped
// connection was made with (address, login, TLS rule), and cuts the connection
// when the server does not answer that either. From any other thread, or while
// `wait` keeps calls on the caller's thread, the calls go straight through.
std::unique_ptr<MySqlClient> makeWaitingClient(std::unique_ptr<MySqlClient> inner, std::shared_ptr<StatementWait> wait);
// The same over a client the caller keeps (a test's scripted one).
std::unique_ptr<MySqlClient> makeWaitingClient(MySqlClient& inner, std::shared_ptr<StatementWait> wait);

} // namespace mysqlaccess
