#pragma once

#include <functional>

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the UI thread (through the event
// loop), so a program ends its session the same way as when its window is closed.
// Needs a running Q(Core)Application; installed once.
void onTerminationRequest(std::function<void()> handler);

} // namespace platform
