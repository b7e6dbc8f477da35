#pragma once

#include "mysqlaccess/ports/statementwait.h"

#include <memory>

namespace mysqlaccess {

// A statement that has not ended after a moment shows a small window over the
// program's ("The server has not answered yet", Stop) while the program's windows
// go on painting; Stop, Escape or a session's end stops the statement.
std::shared_ptr<StatementWait> makeStatementWaitDialog();

} // namespace mysqlaccess
