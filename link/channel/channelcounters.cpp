/*
 * Does the arithmetic of counters that wrap on the 0..999 circle.
 */
#include "link/channel/channelcounters.h"

namespace vorlink {
namespace {

int onCircle(long long n)
{
    // Adding the modulo again keeps negatives on the circle: -1 gives 999.
    return int(((n % kCounterModulo) + kCounterModulo) % kCounterModulo);
}

} // namespace

int counterAfter(int n, std::uint64_t steps)
{
    return onCircle(onCircle(n) + (long long)(steps % kCounterModulo));
}

int counterDistance(int from, int to)
{
    const int ahead = onCircle((long long)to - from);
    // From 999 to 2 gives 3, and from 2 to 999 gives -3.
    return ahead > kCounterModulo / 2 ? ahead - kCounterModulo : ahead;
}

} // namespace vorlink
