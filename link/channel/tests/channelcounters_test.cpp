/*
 * Checks counters on the 000-999 circle. counterDistance gives the signed number of steps from one
 * counter to another by the shorter way, with exactly half the circle, 500, counted forward.
 * counterAfter steps on by one or by a given count and wraps after 999, and any int, negative or
 * above 999, is first brought onto the circle.
 */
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
    // Each case is from, to and the signed distance: 995 to 5 runs forward through 999 and 000, so
    // 10, while 0 to 501 is shorter backwards, so -499.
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

// A counter read from the settings or received from the centre outside 000-999 is
// taken on the circle, as the number it stands for there.
TEST(ChannelCounters, CountersOutOfRangeAreBroughtIntoIt)
{
    struct Case {
        int n;
        int after;         // the next number
        int distanceFrom0; // how far n lies after 000
    };
    // 2147483647 stands at 647 on the circle, so the next is 648 and it lies 353 steps before 000;
    // the smallest int stands at 352, so its next is 353.
    const Case cases[] = {
        {1000, 1, 0},   {1001, 2, 1},   {1999, 0, -1},     {-1, 0, -1},    {-2, 999, -2},           {-1000, 1, 0},
        {-1001, 0, -1}, {99999, 0, -1}, {99500, 501, 500}, {-99999, 2, 1}, {2147483647, 648, -353}, {-2147483647 - 1, 353, 352},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(counterAfter(c.n), c.after);
        EXPECT_EQ(counterAfter(c.n, 0), c.after == 0 ? 999 : c.after - 1);
        EXPECT_EQ(counterDistance(0, c.n), c.distanceFrom0);
        // Swapping the pair negates the distance, except at exactly 500, which counts forward both
        // ways.
        EXPECT_EQ(counterDistance(c.n, 0), c.distanceFrom0 == 500 ? 500 : -c.distanceFrom0);
        EXPECT_EQ(counterDistance(c.n, c.after), 1);
    }
}

TEST(ChannelCounters, CountingOnWrapsAfter999)
{
    EXPECT_EQ(counterAfter(998), 999);
    EXPECT_EQ(counterAfter(999), 0);
    EXPECT_EQ(counterAfter(0), 1);
    // A step count is added on the circle: 997 plus 5 wraps to 002, and 2000 steps are two full
    // turns, which leave 5 where it was.
    EXPECT_EQ(counterAfter(997, 5), 2);
    EXPECT_EQ(counterAfter(5, 2000), 5);
}

} // namespace
