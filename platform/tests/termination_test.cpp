#include "platform/termination.h"

#include <QEventLoop>

#include <gtest/gtest.h>

#include <csignal>

using namespace platform;

// The handler is installed once per process, so one test covers every signal.
TEST(Termination, SignalsReachTheHandlerThroughTheEventLoop)
{
    int calls = 0;
    QEventLoop loop;
    onTerminationRequest([&] {
        ++calls;
        loop.quit();
    });
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const int before = calls;
        ASSERT_EQ(::raise(sig), 0);
        EXPECT_EQ(calls, before); // not from inside the signal handler
        loop.exec();
        EXPECT_EQ(calls, before + 1);
    }
}
