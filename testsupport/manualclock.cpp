/*
 * Each read and change holds one mutex, so a test can move time while code under test reads it on
 * another thread.
 */
#include "testsupport/manualclock.h"

namespace testsupport {

ManualClock::ManualClock(const QDateTime& start)
    : m_now(start)
{
}

QDateTime ManualClock::now() const
{
    QMutexLocker lock(&m_mutex);
    return m_now;
}

qint64 ManualClock::monotonicMs() const
{
    QMutexLocker lock(&m_mutex);
    return m_monotonicMs;
}

void ManualClock::set(const QDateTime& time)
{
    QMutexLocker lock(&m_mutex);
    m_now = time;
}

void ManualClock::advance(qint64 milliseconds)
{
    QMutexLocker lock(&m_mutex);
    m_now = m_now.addMSecs(milliseconds);
    // set never touches this count, so only advance moves the monotonic clock.
    m_monotonicMs += milliseconds;
}

} // namespace testsupport
