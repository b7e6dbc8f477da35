#include "platform/uithread.h"
#include "testsupport/wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace platform;

namespace {

// Runs work on a worker thread while the UI thread spins its event loop, and
// returns once the worker has ended.
void runOnWorker(const std::function<void()>& work)
{
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    // A worker that never ends fails the test at the bound instead of hanging it.
    QTimer::singleShot(testsupport::kDefaultWaitMs, &loop, [&loop] {
        ADD_FAILURE() << "the worker did not end";
        loop.quit();
    });
    loop.exec();
    // Still running after that: the thread's end aborts the run.
    worker->wait(testsupport::kDefaultWaitMs);
}

struct StoppingReset {
    ~StoppingReset() { setUiStopping(false); }
};

} // namespace

TEST(UiThread, WorkerCallRunsOnUiThreadAndWaitsForIt)
{
    QThread* const uiThread = QThread::currentThread();
    QThread* ranOn = nullptr;
    int seenByWorkerAfterCall = 0;
    bool result = false;
    runOnWorker([&] {
        int value = 0;
        result = runInUiThread([&] {
            ranOn = QThread::currentThread();
            value = 42;
        });
        seenByWorkerAfterCall = value;
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_EQ(seenByWorkerAfterCall, 42);
}

TEST(UiThread, CallOnUiThreadRunsAtOnce)
{
    bool ran = false;
    EXPECT_TRUE(runInUiThread([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(UiThread, ExceptionReachesTheCaller)
{
    bool caught = false;
    runOnWorker([&] {
        try {
            runInUiThread([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            caught = std::string(e.what()) == "boom";
        }
    });
    EXPECT_TRUE(caught);
}

TEST(UiThread, CallWhileStoppingFailsWithoutRunning)
{
    StoppingReset reset;
    setUiStopping();
    bool ranOnUi = false;
    bool ranFromWorker = false;
    bool workerResult = true;
    EXPECT_FALSE(runInUiThread([&] { ranOnUi = true; }));
    runOnWorker([&] { workerResult = runInUiThread([&] { ranFromWorker = true; }); });
    EXPECT_FALSE(workerResult);
    EXPECT_FALSE(ranOnUi);
    EXPECT_FALSE(ranFromWorker);
}

TEST(UiThread, WaitingWorkerIsReleasedWhenStoppingIsSet)
{
    StoppingReset reset;
    std::atomic<bool> ran = false;
    std::atomic<int> result = -1;
    // The UI thread never processes events here: only the stopping flag can free the worker.
    std::unique_ptr<QThread> worker(QThread::create([&] { result = runInUiThread([&] { ran = true; }) ? 1 : 0; }));
    worker->start();
    while (waitingUiCalls() == 0)
        QThread::yieldCurrentThread();
    setUiStopping();
    worker->wait();
    EXPECT_EQ(result, 0);
    // The queued call was abandoned: serving the queue later must not run it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(waitingUiCalls(), 0);
}

TEST(UiThread, PostedCallRunsLaterOnUiThread)
{
    QThread* ranOn = nullptr;
    runOnWorker([&] { postToUiThread([&] { ranOn = QThread::currentThread(); }); });
    QCoreApplication::processEvents();
    EXPECT_EQ(ranOn, QThread::currentThread());
}

TEST(UiThread, EndOfTheEventLoopCountsAsStopping)
{
    StoppingReset reset;
    ASSERT_TRUE(runInUiThread([] {}));
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    QCoreApplication::exec();
    EXPECT_TRUE(uiStopping());
}

TEST(UiThread, AClosedGateReleasesItsWorkerAndOthersStillRun)
{
    UiCallGate gate;
    std::atomic<bool> ran = false;
    std::atomic<int> result = -1;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = runGatedInUiThread([&] { ran = true; }, gate) ? 1 : 0; }));
    worker->start();
    while (waitingUiCalls() == 0)
        QThread::yieldCurrentThread();
    gate.close();
    worker->wait();
    EXPECT_EQ(result, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);

    // Later calls through the closed gate fail at once; ungated calls are not affected.
    EXPECT_FALSE(runGatedInUiThread([&] { ran = true; }, gate));
    EXPECT_FALSE(ran);
    bool ungated = false;
    runOnWorker([&] { ungated = runInUiThread([] {}); });
    EXPECT_TRUE(ungated);
}
