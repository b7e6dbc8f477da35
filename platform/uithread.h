#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace platform {

// Runs the function on the UI thread (the thread of the QCoreApplication) and
// waits until it has run (a synchronised call). Called on the UI thread it runs at
// once. Returns false without running it when the program is stopping or has no
// application object, so no worker waits forever at exit; a worker already
// waiting is released with false when stopping is set before its call started.
// An exception thrown by the function is thrown again in the caller.
bool runInUiThread(const std::function<void()>& function);

// Lets the owner of a worker release it from its synchronised calls: once closed,
// a call through the gate that has not started is dropped and returns false. An
// owner closes it before it waits for its worker to end, so the worker never waits
// for a UI thread that is itself waiting for the worker.
class UiCallGate {
public:
    void close();
    bool isClosed() const;

private:
    friend bool runGatedInUiThread(const std::function<void()>& function, UiCallGate& gate);
    bool m_closed = false; // guarded by the lock of the synchronised calls
};
bool runGatedInUiThread(const std::function<void()>& function, UiCallGate& gate);

// Posts the function to the UI thread without waiting.
void postToUiThread(std::function<void()> function);

// Whether the caller runs on the UI thread (false without an application object).
bool onUiThread();

// Marks the program as stopping: pending and further synchronised calls fail.
// The end of the application's event loop (aboutToQuit) sets it as well.
void setUiStopping(bool stopping = true);
bool uiStopping();

// Workers currently waiting in runInUiThread.
int waitingUiCalls();

// Joins a worker that may be waiting in a synchronised call: serves the UI queue
// (user input left out) until the worker sets done, then joins it.
void joinServingUiQueue(std::thread& worker, const std::atomic<bool>& done);

} // namespace platform
