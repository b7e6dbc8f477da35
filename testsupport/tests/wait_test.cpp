/*
 * waitUntil must keep the thread's events running so that a timer can make its condition true, and
 * must give up no sooner than its bound.
 */
#include "testsupport/wait.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(WaitUntil, HandlesTheThreadsEventsWhileWaiting)
{
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return fired; }, 5000));
}

TEST(WaitUntil, GivesUpAtItsBound)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(testsupport::waitUntil([] { return false; }, 100));
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_LT(clock.elapsed(), 5000);
}

} // namespace
