#pragma once

#include <QDateTime>

namespace platform {

// Wall time for everything that depends on the day, and a monotonic count for
// every wait and interval (the wall clock steps: an administrator, NTP, a virtual
// machine resumed), so tests can move either without waiting. A program's main
// makes the system clock and hands it to what needs the time; a test hands over its own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
    QDateTime nowUtc() const { return now().toUTC(); }
    // Milliseconds from an arbitrary start, never stepped: durations only.
    virtual qint64 monotonicMs() const = 0;
};

// The computer's clock.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
};

} // namespace platform
