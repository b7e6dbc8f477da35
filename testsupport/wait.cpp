/*
 * Waits for tests that run the caller's event loop while polling a condition. The posted-event and
 * timer waits turn their event into a shared flag or counter and poll it through waitUntil.
 * waitOrEnd ends the whole process when a wait runs out.
 */
#include "testsupport/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <memory>

namespace testsupport {

namespace {
constexpr int kPumpMs = 20;
constexpr int kWaitPollMs = 5;
} // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(::testing::Test::HasFailure() ? std::min(timeoutMs, kWaitAfterFailureMs) : timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        // Events are handled only on the application's thread; on any other thread the loop just
        // sleeps between polls.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, kPumpMs);
        QThread::msleep(kWaitPollMs);
    }
    return true;
}

bool waitForPostedEvents(int timeoutMs)
{
    // Shared so that a marker still queued after a timeout touches no freed stack.
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return waitUntil([ran] { return *ran; }, timeoutMs);
}

bool waitForTimeouts(QTimer& timer, int count, int timeoutMs)
{
    auto seen = std::make_shared<int>(0);
    const QMetaObject::Connection counting = QObject::connect(&timer, &QTimer::timeout, [seen] { ++*seen; });
    const bool fired = waitUntil([&] { return *seen >= count; }, timeoutMs);
    QObject::disconnect(counting);
    return fired;
}

void waitOrEnd(const std::function<bool(int timeoutMs)>& waitFor, const char* what, int timeoutMs)
{
    if (waitFor(timeoutMs))
        return;
    ADD_FAILURE() << what << " did not come within " << timeoutMs << " ms; the test cannot go on";
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit runs no destructors, so objects still in use by whatever was left running are not torn
    // down under it; stdio is flushed first because _Exit does not flush it.
    std::_Exit(EXIT_FAILURE);
}

} // namespace testsupport
