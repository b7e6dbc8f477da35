/*
 * Reads the system's local wall time, and a steady_clock count in milliseconds that never goes
 * backward.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace platform
