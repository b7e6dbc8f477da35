/*
 * Runs functions on the Qt application's thread on behalf of worker threads and waits for them.
 * One process-wide mutex and condition guard the stopping flag, the waiting count, each pending
 * call's state and every gate's closed flag. A worker queues serve() on the application object and
 * sleeps until the call has finished, or until stopping or its gate releases it before the call
 * has started. A released call is marked abandoned, and serve() then skips it.
 */
#include "platform/uithread.h"

#include "platform/processstate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// One lock and one condition for every synchronised call: setting the stopping
// flag must reach all waiting workers at once.
WINZELK_PROCESS_STATE("one UI thread per process, shared by every worker thread") std::mutex callMutex;
WINZELK_PROCESS_STATE("as callMutex") std::condition_variable callDone;
WINZELK_PROCESS_STATE("as callMutex") bool stopping = false;
WINZELK_PROCESS_STATE("as callMutex") int waiting = 0;

// Shared by the waiting worker and the queued lambda, so it outlives a worker that gave up. The
// function pointer refers to the worker's own std::function and is valid only while that worker
// waits.
struct PendingCall {
    const std::function<void()>* function = nullptr;
    bool started = false;
    bool finished = false;
    bool abandoned = false; // the caller gave up; the function must never run
    std::exception_ptr error;
};

// After the event loop has ended nothing serves queued calls any more, so the
// end of the loop counts as stopping.
void watchApplication(QCoreApplication* app)
{
    // Remembers the application already hooked, so aboutToQuit is connected once per application
    // object.
    WINZELK_PROCESS_STATE("as callMutex") static QPointer<QCoreApplication> watched;
    std::lock_guard lock(callMutex);
    if (watched == app)
        return;
    watched = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { setUiStopping(true); });
}

void serve(const std::shared_ptr<PendingCall>& call)
{
    {
        std::lock_guard lock(callMutex);
        if (call->abandoned)
            return;
        // Set under the lock, so a worker woken by stopping sees the call running and keeps
        // waiting for it instead of returning.
        call->started = true;
    }
    std::exception_ptr error;
    try {
        (*call->function)();
    } catch (...) {
        // Caught here and stored for the worker, which throws it again in its own thread.
        error = std::current_exception();
    }
    std::lock_guard lock(callMutex);
    call->error = error;
    call->finished = true;
    callDone.notify_all();
}

bool runGated(const std::function<void()>& function, const bool* closed)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || uiStopping())
        return false;
    watchApplication(app);
    // On the UI thread the call runs directly: queueing it would make this thread wait on its own
    // event loop.
    if (QThread::currentThread() == app->thread()) {
        {
            std::lock_guard lock(callMutex);
            if (closed && *closed)
                return false;
        }
        function();
        return true;
    }

    auto call = std::make_shared<PendingCall>();
    call->function = &function;
    std::unique_lock lock(callMutex);
    // Checked under the lock the call will wait with, so a close or stop that comes just before is
    // not missed.
    if (stopping || (closed && *closed))
        return false;
    QMetaObject::invokeMethod(
        app, [call] { serve(call); }, Qt::QueuedConnection);
    ++waiting;
    // A call that has started runs to its end even when stopping is set meanwhile:
    // the function refers to the caller's data.
    callDone.wait(lock, [&] { return call->finished || ((stopping || (closed && *closed)) && !call->started); });
    --waiting;
    // Only a call released before it started gets here. Marking it abandoned while the lock is
    // still held means serve(), which checks the flag under that lock, never runs it.
    if (!call->finished) {
        call->abandoned = true;
        return false;
    }
    if (call->error)
        std::rethrow_exception(call->error);
    return true;
}

} // namespace

bool runInUiThread(const std::function<void()>& function)
{
    return runGated(function, nullptr);
}

bool runGatedInUiThread(const std::function<void()>& function, UiCallGate& gate)
{
    return runGated(function, &gate.m_closed);
}

void UiCallGate::close()
{
    std::lock_guard lock(callMutex);
    m_closed = true;
    callDone.notify_all();
}

bool UiCallGate::isClosed() const
{
    std::lock_guard lock(callMutex);
    return m_closed;
}

void postToUiThread(std::function<void()> function)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(function), Qt::QueuedConnection);
}

bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void setUiStopping(bool value)
{
    std::lock_guard lock(callMutex);
    stopping = value;
    callDone.notify_all();
}

bool uiStopping()
{
    std::lock_guard lock(callMutex);
    return stopping;
}

int waitingUiCalls()
{
    std::lock_guard lock(callMutex);
    return waiting;
}

void joinServingUiQueue(std::thread& worker, const std::atomic<bool>& done)
{
    constexpr std::chrono::milliseconds slice{5};
    if (!worker.joinable())
        return;
    // Processing events serves a call the worker may have queued and be waiting on. User input
    // stays excluded, so no click is handled meanwhile.
    while (!done) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(slice);
    }
    worker.join();
}

} // namespace platform
