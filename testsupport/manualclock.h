#pragma once

#include "platform/clock.h"

#include <QMutex>

#include <memory>

namespace testsupport {

// A clock the test sets and moves, handed to what it tests.
class ManualClock final : public platform::Clock {
public:
    explicit ManualClock(const QDateTime& start);

    QDateTime now() const override;
    void set(const QDateTime& time);
    void advance(qint64 milliseconds);
    // For a services object that shares its clock; the test keeps this one alive.
    std::shared_ptr<const platform::Clock> borrowed() const { return {std::shared_ptr<void>(), this}; }

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
};

} // namespace testsupport
