#include "platform/clock.h"

#include <atomic>

namespace platform {
namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

SystemClock systemClock;
std::atomic<Clock*> current{&systemClock};

} // namespace

Clock& clock()
{
    return *current.load();
}

void setClock(Clock* clock)
{
    current.store(clock ? clock : &systemClock);
}

} // namespace platform
