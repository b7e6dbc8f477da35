#include "platform/termination.h"

#include "testsupport/wait.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace platform;

namespace {

// Handles what is pending until a pass finds nothing: a signal raised before has
// been taken from the pipe and handed on (or dropped) by then.
void handlePendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, testsupport::kDefaultWaitMs);
}

} // namespace

// The handler is installed once per process, so one test follows the requests
// through a whole run: set-up, session, its end and the teardown after the loop.
TEST(TerminationRequests, TheSessionEndsOnceFromTheMainLoopAndNeverDuringTheTeardown)
{
    TerminationRequests requests;
    EXPECT_EQ(requests.signalName(), QString());
    int meanwhile = 0;
    requests.meanwhile([&] { ++meanwhile; });
    // A request while the window is being set up is neither lost nor run inside the
    // set-up; what it does meanwhile (closing the set-up's questions) runs at once.
    ASSERT_EQ(::raise(SIGTERM), 0);
    handlePendingEvents();
    EXPECT_EQ(meanwhile, 1);
    // Named for the journal.
    EXPECT_EQ(requests.signalName(), QStringLiteral("SIGTERM"));

    int ended = 0;
    bool again = false;
    requests.ready([&] {
        ++ended;
        if (!again)
            return;
        // Ctrl+C, then the SIGTERM of whoever waits for the program, while the end
        // still serves the event loop (joining a thread): nothing ends twice.
        again = false;
        ASSERT_EQ(::raise(SIGTERM), 0);
        handlePendingEvents();
    });
    EXPECT_EQ(ended, 0);
    // The main loop's turn; a request that never comes fails here instead of hanging.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ended == 1; }));
    EXPECT_EQ(ended, 1);

    // A request that the session's end did not follow (a box refused it) is run again.
    again = true;
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return ended == 2; }));
    handlePendingEvents();
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(requests.signalName(), QStringLiteral("SIGINT"));
    EXPECT_EQ(meanwhile, 1); // once the window is ready, only its end is run

    // Once the main loop is over the window is being taken down (its threads joined
    // while the loop is served): a signal then must not reach what ends it.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    ASSERT_EQ(::raise(SIGHUP), 0);
    handlePendingEvents();
    EXPECT_EQ(ended, 2);
}
