#pragma once

#include <QDateTime>

namespace platform {

// Wall time for everything that depends on the day or on time-outs, so tests
// can move it without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
    QDateTime nowUtc() const { return now().toUTC(); }
};

// The computer's clock.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

Clock& clock();
// Installs another clock (tests); nullptr puts the system clock back.
void setClock(Clock* clock);

} // namespace platform
