#include "platform/termination.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace platform;

// The handler is installed once per process, so one test covers every signal, and
// what code that waits without serving the loop sees of each while it is pending.
TEST(Termination, SignalsReachTheHandlerThroughTheEventLoop)
{
    EXPECT_FALSE(terminationSignalPending()); // nothing installed yet
    int calls = 0;
    onTerminationRequest([&] { ++calls; });
    EXPECT_FALSE(terminationSignalPending());
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const int before = calls;
        ASSERT_EQ(::raise(sig), 0);
        EXPECT_EQ(calls, before); // not from inside the signal handler
        // Until the loop takes it, a statement's wait gives up at once; asked
        // again, it is still there.
        EXPECT_TRUE(terminationSignalPending());
        EXPECT_TRUE(terminationSignalPending());
        // A signal that never arrives fails here instead of hanging.
        EXPECT_TRUE(testsupport::waitUntil([&] { return calls == before + 1; }));
        EXPECT_EQ(calls, before + 1);
        // Taken, it no longer ends a wait.
        EXPECT_FALSE(terminationSignalPending());
    }
}
