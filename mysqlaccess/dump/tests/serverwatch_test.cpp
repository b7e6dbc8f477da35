// When the watch asks a server, and when an unanswered question means silence.
#include "mysqlaccess/dump/serverwatch.h"

#include <gtest/gtest.h>

using mysqlaccess::ServerWatch;
using namespace std::chrono_literals;

namespace {

// The cases put the line at nine tenths of the silence: 27 s of 30 s counts and 26999 ms does not,
// 900 ms of 1 s counts and 899 ms does not; waiting longer than the silence counts, and zero does
// not.
TEST(ServerWatch, AProbeIsSilenceOnlyWhenItWaitedTheWholeSilence)
{
    struct Case {
        std::chrono::milliseconds silence;
        std::chrono::milliseconds waited;
        bool silent;
    };
    const Case cases[] = {
        {30s, 27s, true},  {30s, 26999ms, false}, {30s, 31s, true}, {30s, 0ms, false},
        {1s, 900ms, true}, {1s, 899ms, false},    {1s, 15s, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerWatch::waitedForSilence(c.waited, c.silence), c.silent)
            << c.waited.count() << " ms of a silence of " << c.silence.count() << " ms";
}

TEST(ServerWatch, AsksThreeTimesWithinTheSilenceButNotTooOften)
{
    // The pause is a third of the silence, so three probes fit in it, but never below 300 ms: 900
    // ms and 600 ms both give 300 ms.
    const std::pair<std::chrono::milliseconds, std::chrono::milliseconds> pauses[] = {
        {30s, 10s}, {3s, 1s}, {1s, 333ms}, {900ms, 300ms}, {600ms, 300ms},
    };
    // The cast truncates to whole milliseconds, so a third of 1 s is compared as 333 ms.
    for (const auto& [silence, pause] : pauses)
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(ServerWatch::pauseBetweenProbes(silence)), pause)
            << silence.count();
}

} // namespace
