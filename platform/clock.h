#pragma once

#include <QDateTime>

namespace platform {

// Wall time for everything that depends on the day or on time-outs, so tests
// can move it without waiting. A program's main makes the system clock and hands
// it to what needs the time; a test hands over its own.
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

} // namespace platform
