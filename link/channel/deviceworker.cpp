#include "link/channel/deviceworker.h"

#include "link/channel/comport.h"
#include "link/core/ports/channelthread.h"
#include "link/core/ports/perforatorthread.h"
#include "platform/uithread.h"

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
    if (m_thread.joinable() || m_terminated)
        return;
    m_thread = std::thread([this] {
        Execute();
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
    std::unique_lock lock(m_wakeLock);
    return !m_wake.wait_for(lock, wait, [this] { return stopping(); });
}

template<class Events>
bool DeviceWorker<Events>::callUi(const std::function<void(Events&)>& call)
{
    const bool served = platform::runInUiThread([this, &call] {
        if (*m_events)
            call(**m_events);
    });
    if (!served)
        m_terminated = true;
    return served;
}

template<class Events>
QString DeviceWorker<Events>::statusWithCountdown() const
{
    std::lock_guard lock(m_statusLock);
    const int countdown = m_countdown;
    if (countdown == 0)
        return m_statusText;
    return m_statusText + QStringLiteral(" ОЖИДАНИЕ ") + QString::number(countdown) + QStringLiteral(" сек");
}

template class DeviceWorker<ChannelEvents>;
template class DeviceWorker<PerforatorEvents>;

} // namespace vorlink
