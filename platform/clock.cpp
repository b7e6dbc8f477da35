#include "platform/clock.h"

#include <atomic>

namespace platform {
namespace {

SystemClock systemClock;
std::atomic<Clock*> current{&systemClock};

} // namespace

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

Clock& clock()
{
    return *current.load();
}

void setClock(Clock* clock)
{
    current.store(clock ? clock : &systemClock);
}

} // namespace platform
