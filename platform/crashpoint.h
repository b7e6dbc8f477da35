#pragma once

namespace platform {

// The environment variable that names a crash point.
inline constexpr char kCrashAtVariable[] = "WINZELK_CRASH_AT";

// A place where a crash must leave the files in a state the next start can
// finish. When WINZELK_CRASH_AT names this point, the process is killed there at
// once (SIGKILL, as "kill -9" would), so the crash tests can stop the program at
// each step of its work. Without the variable it costs a look at the environment.
void crashPoint(const char* name);

} // namespace platform
