#include "platform/termination.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace platform;

// The handler is installed once per process, so one test covers every signal.
TEST(Termination, SignalsReachTheHandlerThroughTheEventLoop)
{
    int calls = 0;
    onTerminationRequest([&] { ++calls; });
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const int before = calls;
        ASSERT_EQ(::raise(sig), 0);
        EXPECT_EQ(calls, before); // not from inside the signal handler
        // A signal that never arrives fails here instead of hanging.
        EXPECT_TRUE(testsupport::waitUntil([&] { return calls == before + 1; }));
        EXPECT_EQ(calls, before + 1);
    }
}
