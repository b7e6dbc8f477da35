#pragma once

#include "mysqlaccess/ports/busycursor.h"

namespace mysqlaccess {

// The application's hourglass cursor.
std::shared_ptr<BusyCursor> makeWaitCursor();

} // namespace mysqlaccess
