#pragma once

#include "platform/wakesignal.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vorlink {

// What the channel and the tape station share: one worker thread that a stop
// ends for good and a new set-up cuts short at its next wait, the wait before
// the next attempt shown in the status text, the device of a COM name, and
// synchronised calls of the bound handlers on the UI thread. Built for the
// channel's and the tape station's handlers only.
template<class Events>
class DeviceWorker {
public:
    // The device of a COM name.
    using PortResolver = std::function<QString(const QString&)>;

    // The seconds left before the next attempt.
    int Countdown() const { return m_countdown; }

protected:
    // An empty resolver takes the ports of the settings file.
    explicit DeviceWorker(PortResolver portResolver);
    ~DeviceWorker();
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    // The thread's body; it returns once m_terminated is set.
    virtual void Execute() = 0;

    void bindEvents(Events* events) { *m_events = events; }
    // Wakes the thread, starting it when it does not run yet.
    void startThread();
    void terminate();
    // Unbinds the handlers, stops the thread and waits for it to end. The owner's
    // destructor calls it first, while what the thread uses is still there.
    void endThread();
    bool stopping() const { return m_terminated || m_reSetUp; }
    // Sleeps up to the wait; false when cut short by a stop or a new set-up.
    bool pause(std::chrono::milliseconds wait);
    // Cuts short the thread's pause and its wait on the port.
    void wakeUp();
    // A refused call means the program is stopping: the thread ends.
    bool callUi(const std::function<void(Events&)>& call);
    // The status text, followed by the wait while one runs.
    QString statusWithCountdown() const;

    const PortResolver m_portResolver;
    // The bound handlers, read and written on the UI thread only; shared with
    // calls posted to it, which may run after this object is gone.
    std::shared_ptr<Events*> m_events = std::make_shared<Events*>(nullptr);

    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    // Ends a port's read wait at once, so an idle port is read rarely.
    platform::WakeSignal m_portWake;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_reSetUp{false};
    std::atomic<int> m_countdown{0};

    QString m_statusText;
    mutable std::mutex m_statusLock;

private:
    std::atomic<bool> m_threadDone{false};
    std::thread m_thread;
};

} // namespace vorlink
