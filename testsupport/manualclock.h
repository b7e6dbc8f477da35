#pragma once

#include "platform/clock.h"

#include <QMutex>

#include <memory>

namespace testsupport {

// A clock the test sets and moves, handed to what it tests. advance() is time
// passing (wall and monotonic alike); set() steps the wall clock alone, as an
// administrator or NTP does.
class ManualClock final : public platform::Clock {
public:
    explicit ManualClock(const QDateTime& start);

    QDateTime now() const override;
    qint64 monotonicMs() const override;
    void set(const QDateTime& time);
    void advance(qint64 milliseconds);
    // For a services object that shares its clock; the test keeps this one alive.
    std::shared_ptr<const platform::Clock> borrowed() const { return {std::shared_ptr<void>(), this}; }

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
    qint64 m_monotonicMs = 0;
};

} // namespace testsupport
