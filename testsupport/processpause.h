#pragma once

#include <sys/types.h>

namespace testsupport {

// Stops a process (SIGSTOP) and returns once every thread of it is stopped: kill()
// returns before a thread running on another core has stopped, and that thread may
// still answer the next request, which is what a test of a hung peer must exclude.
bool pauseProcess(pid_t pid);
// Lets it go on (SIGCONT) and returns once no thread of it is stopped.
bool resumeProcess(pid_t pid);

} // namespace testsupport
