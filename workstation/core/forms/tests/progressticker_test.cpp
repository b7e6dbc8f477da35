#include "workstation/core/forms/progressticker.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// Number of ticks until the ticker gives up, and the bar position at the last tick.
std::pair<int, int> ticksUntilTimeout(int limit)
{
    ProgressTicker ticker;
    ticker.setLimit(limit);
    int ticks = 0;
    while (++ticks < 10000 && ticker.tick() == ProgressTicker::Step::Continue) {}
    return {ticks, ticker.position()};
}

TEST(ProgressTicker, GivesUpAtTheTickLimit)
{
    // 300 ticks of 100 ms: the 30-second wait for the cash module.
    EXPECT_EQ(ticksUntilTimeout(300), std::make_pair(300, 299));
    EXPECT_EQ(ticksUntilTimeout(1), std::make_pair(1, 0));
    // A limit that was never set gives up at the first tick instead of never.
    EXPECT_EQ(ticksUntilTimeout(0), std::make_pair(1, 0));
}

} // namespace
