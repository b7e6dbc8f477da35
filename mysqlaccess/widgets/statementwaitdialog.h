#pragma once

#include "mysqlaccess/ports/statementwait.h"

#include <memory>

namespace mysqlaccess {

// A call that has not ended after a moment shows a small window over the
// program's, saying what it waits for (the server's answer, or rows: how many came
// and for how long none has), with Stop, while the program's windows go on
// painting. Stop, Escape or a session's end stops the statement; the window stays
// until the call has ended, and a server that does not stop it within a few
// seconds has its connection cut.
std::shared_ptr<StatementWait> makeStatementWaitDialog();

} // namespace mysqlaccess
