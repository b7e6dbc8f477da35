#pragma once

#include "platform/clock.h"

#include <QMutex>

namespace testsupport {

// A clock the test sets and moves; installed for the lifetime of the object.
class ManualClock final : public platform::Clock {
public:
    explicit ManualClock(const QDateTime& start);
    ~ManualClock() override;

    QDateTime now() const override;
    void set(const QDateTime& time);
    void advance(qint64 milliseconds);

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
};

} // namespace testsupport
