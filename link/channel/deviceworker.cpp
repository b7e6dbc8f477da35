/*
 * Runs one device's worker thread and links it to the UI thread. startThread wakes any waiter and
 * starts Execute once, unless the worker is terminated. terminate and wakeUp signal both the
 * condition that pause waits on and the port wake. endThread unbinds the event handlers,
 * terminates the worker and joins it while serving the UI queue, so a thread inside callUi can
 * finish. The countdown's end and unit are kept as steady-clock nanoseconds, read by Countdown and
 * statusWithCountdown while waitCountdown sleeps in pause.
 */
#include "link/channel/deviceworker.h"

#include "link/channel/comport.h"
#include "link/core/ports/channelthread.h"
#include "link/core/ports/perforatorthread.h"
#include "platform/uithread.h"

#include <algorithm>
#include <utility>

namespace vorlink {

template<class Events>
DeviceWorker<Events>::DeviceWorker(PortResolver portResolver)
    : m_portResolver(portResolver ? std::move(portResolver)
                                  : PortResolver([](const QString& name) { return resolveComPort(name, {}); }))
{
}

template<class Events>
DeviceWorker<Events>::~DeviceWorker() = default;

template<class Events>
void DeviceWorker<Events>::startThread()
{
    wakeUp();
    // A second call, or a call after terminate, only wakes the thread.
    if (m_thread.joinable() || m_terminated)
        return;
    m_thread = std::thread([this] {
        Execute();
        // m_threadDone is set only after Execute returns; endThread hands it to
        // joinServingUiQueue.
        m_threadDone = true;
    });
}

template<class Events>
void DeviceWorker<Events>::terminate()
{
    m_terminated = true;
    wakeUp();
}

template<class Events>
void DeviceWorker<Events>::wakeUp()
{
    {
        // Notifying under the lock means a pause that has just checked stopping() cannot miss this
        // wake-up.
        std::lock_guard lock(m_wakeLock);
        m_wake.notify_all();
    }
    m_portWake.signal();
}

template<class Events>
void DeviceWorker<Events>::endThread()
{
    // No call may reach the handlers from here on.
    *m_events = nullptr;
    terminate();
    // The thread may wait in a synchronised call; serving the UI queue lets it
    // finish (the handlers are unbound, so the call does nothing) and end.
    platform::joinServingUiQueue(m_thread, m_threadDone);
}

template<class Events>
bool DeviceWorker<Events>::pause(std::chrono::milliseconds wait)
{
    ++m_pauses;
    std::unique_lock lock(m_wakeLock);
    // With a predicate, wait_for returns that predicate's value. So pause is true when the whole
    // wait passed and false when stopping ended it early. m_pauses counts every call.
    return !m_wake.wait_for(lock, wait, [this] { return stopping(); });
}

template<class Events>
bool DeviceWorker<Events>::callUi(const std::function<void(Events&)>& call)
{
    const bool served = platform::runInUiThread([this, &call] {
        if (*m_events)
            call(**m_events);
    });
    // When the UI thread would not run the call, the worker is marked terminated so that its loop
    // ends.
    if (!served)
        m_terminated = true;
    return served;
}

namespace {
std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

template<class Events>
int DeviceWorker<Events>::Countdown() const
{
    // An end of 0 means no countdown is running.
    const std::int64_t end = m_countdownEnd;
    if (end == 0)
        return 0;
    const std::int64_t left = end - steadyNanoseconds();
    // The unit is kept at least 1 so that the division below never divides by zero.
    const std::int64_t second = std::max<std::int64_t>(m_countdownSecond, 1);
    // Rounds up: with a one-second unit, 1.2 s left reads 2, and it reads 0 only once the end has
    // passed.
    return left <= 0 ? 0 : static_cast<int>((left + second - 1) / second);
}

template<class Events>
void DeviceWorker<Events>::startCountdown(int seconds, std::chrono::milliseconds second)
{
    const std::int64_t length = std::chrono::duration_cast<std::chrono::nanoseconds>(second).count();
    m_countdownSecond = length;
    // A count of 0 or less clears the countdown. With 3 units of 500 ms, the end lies 1.5 s ahead
    // and Countdown reads 3, 2, 1.
    m_countdownEnd = seconds > 0 ? steadyNanoseconds() + seconds * length : 0;
}

template<class Events>
bool DeviceWorker<Events>::waitCountdown()
{
    bool whole = true;
    for (;;) {
        const std::int64_t end = m_countdownEnd;
        const std::int64_t left = end - steadyNanoseconds();
        if (end == 0 || left <= 0)
            break;
        // Each pause sleeps the time left, rounded up to whole milliseconds. The end is read again
        // after it, so a countdown restarted meanwhile is waited out too. A stop ends the wait
        // with the result false.
        if (stopping() || !pause(std::chrono::ceil<std::chrono::milliseconds>(std::chrono::nanoseconds(left)))) {
            whole = false;
            break;
        }
    }
    // Cleared either way, so Countdown reads 0 afterwards.
    clearCountdown();
    return whole;
}

template<class Events>
QString DeviceWorker<Events>::statusWithCountdown() const
{
    // The status text is read under m_statusLock; the countdown itself is read without the lock.
    std::lock_guard lock(m_statusLock);
    const int countdown = Countdown();
    if (countdown == 0)
        return m_statusText;
    return m_statusText + QStringLiteral(" ОЖИДАНИЕ ") + QString::number(countdown) + QStringLiteral(" сек");
}

// The members are defined only in this file, so each events type in use is instantiated here.
template class DeviceWorker<ChannelEvents>;
template class DeviceWorker<PerforatorEvents>;

} // namespace vorlink
