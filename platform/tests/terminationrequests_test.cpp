#include "platform/termination.h"

#include "testsupport/wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>

using namespace platform;

// A request that comes while the window is being set up is neither lost nor run
// inside the set-up: it runs from the main loop once the window is ready, and later
// requests run at once.
TEST(TerminationRequests, ARequestBeforeTheWindowIsReadyWaitsForTheMainLoop)
{
    TerminationRequests requests;
    ASSERT_EQ(::raise(SIGTERM), 0);
    QCoreApplication::processEvents(); // the set-up's own event handling

    int ended = 0;
    requests.ready([&] { ++ended; });
    EXPECT_EQ(ended, 0);
    // The main loop's turn; a request that never comes fails here instead of hanging.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ended == 1; }));
    EXPECT_EQ(ended, 1);

    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return ended == 2; }));
    EXPECT_EQ(ended, 2);
}
