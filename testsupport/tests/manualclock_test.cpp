#include "testsupport/manualclock.h"

#include <gtest/gtest.h>

TEST(ManualClock, InstalledForItsLifetime)
{
    const QDateTime start(QDate(2026, 3, 4), QTime(23, 59, 30));
    {
        testsupport::ManualClock manual(start);
        EXPECT_EQ(platform::clock().now(), start);
        manual.advance(45'000);
        EXPECT_EQ(platform::clock().now(), QDateTime(QDate(2026, 3, 5), QTime(0, 0, 15)));
    }
    EXPECT_GT(platform::clock().now().date().year(), 2000); // the system clock again
}
