#include "platform/crashpoint.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform {

void crashPoint(const char* name)
{
    // Read at each point, so that a forked test child can choose its own.
    const char* const chosen = std::getenv(kCrashAtVariable);
    if (chosen && std::strcmp(chosen, name) == 0)
        ::kill(::getpid(), SIGKILL);
}

} // namespace platform
