#pragma once

#include "platform/wakesignal.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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

    // The seconds left before the next attempt, whole seconds rounded up.
    int Countdown() const;
    // The thread's sleeps so far (for the tests: a wait is one sleep, not one a second).
    int Pauses() const { return m_pauses; }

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
    // The wait before the next attempt: `seconds` of `second` each. It is kept
    // as its end, so the thread sleeps through it in one go and the seconds
    // left are worked out whenever the status is read.
    void startCountdown(int seconds, std::chrono::milliseconds second);
    void clearCountdown() { m_countdownEnd = 0; }
    bool countdownRunning() const { return m_countdownEnd.load() != 0; }
    // Sleeps until the wait ends; false when a stop or a new set-up cut it
    // short. Either way the wait is over.
    bool waitCountdown();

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
    // Steady-clock nanoseconds; 0: no wait.
    std::atomic<std::int64_t> m_countdownEnd{0};
    std::atomic<std::int64_t> m_countdownSecond{1'000'000'000};

    QString m_statusText;
    mutable std::mutex m_statusLock;

private:
    std::atomic<int> m_pauses{0};
    std::atomic<bool> m_threadDone{false};
    std::thread m_thread;
};

} // namespace vorlink
