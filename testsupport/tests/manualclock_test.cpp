#include "testsupport/manualclock.h"

#include <gtest/gtest.h>

TEST(ManualClock, MovesOnlyWhenTold)
{
    const QDateTime start(QDate(2026, 3, 4), QTime(23, 59, 30));
    testsupport::ManualClock manual(start);
    const platform::Clock& clock = manual;
    EXPECT_EQ(clock.now(), start);
    manual.advance(45'000);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 5), QTime(0, 0, 15)));
    // Shared through a services object, it is still the test's clock.
    EXPECT_EQ(manual.borrowed()->now(), clock.now());
}
