#include "link/channel/channelcounters.h"

#include <gtest/gtest.h>

namespace {

using vorlink::counterAfter;
using vorlink::counterDistance;

TEST(ChannelCounters, DistanceHoldsAcrossTheWrapAsMidRange)
{
    struct Case {
        int from;
        int to;
        int distance;
    };
    const Case cases[] = {
        {501, 502, 1},  {999, 0, 1},    {998, 0, 2},     {999, 2, 3},      {500, 500, 0}, {0, 0, 0},
        {502, 501, -1}, {0, 999, -1},   {1, 998, -3},    {499, 509, 10},   {995, 5, 10},  {995, 6, 11},
        {0, 500, 500},  {0, 501, -499}, {999, 499, 500}, {999, 500, -499},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_EQ(counterDistance(c.from, c.to), c.distance);
    }
}

TEST(ChannelCounters, CountingOnWrapsAfter999)
{
    EXPECT_EQ(counterAfter(998), 999);
    EXPECT_EQ(counterAfter(999), 0);
    EXPECT_EQ(counterAfter(0), 1);
    EXPECT_EQ(counterAfter(997, 5), 2);
    EXPECT_EQ(counterAfter(5, 2000), 5);
}

} // namespace
