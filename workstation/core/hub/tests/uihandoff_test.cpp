// The hub's hand-off to the window's thread under a flood of work.
#include "workstation/core/hub/uihandoff.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using namespace workstation;

namespace {

// Each piece outlasts a slice: from the event loop one runs, and the rest is
// posted again so the window's own events come between; the journal's flush
// still runs everything at once, in order.
TEST(UiHandOff, AFloodRunsInSlicesWithTheWindowsEventsBetween)
{
    std::vector<std::function<void()>> posted;
    UiHandOff handOff([&](std::function<void()> run) { posted.push_back(std::move(run)); });
    std::vector<int> ran;
    const auto piece = [&](int number) {
        return [&ran, number] {
            std::this_thread::sleep_for(UiHandOff::kSlice + std::chrono::milliseconds(1));
            ran.push_back(number);
        };
    };
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(handOff.hand(piece(i)));
    ASSERT_EQ(posted.size(), 1U);
    for (std::size_t slice = 1; slice <= 3; ++slice) {
        SCOPED_TRACE(slice);
        ASSERT_EQ(posted.size(), slice);
        posted.back()();
        EXPECT_EQ(ran.size(), slice);
    }
    EXPECT_EQ(posted.size(), 3U); // nothing left: no more posts
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    ran.clear();
    for (int i = 4; i <= 6; ++i)
        ASSERT_TRUE(handOff.hand(piece(i)));
    handOff.runPending();
    EXPECT_EQ(ran, (std::vector<int>{4, 5, 6}));
    posted.back()(); // the post made for them finds nothing left
    EXPECT_EQ(ran.size(), 3U);
}

// A post that runs at once (no event loop between) still runs every piece.
TEST(UiHandOff, APostThatRunsAtOnceRunsTheRestToo)
{
    UiHandOff handOff([](std::function<void()> run) { run(); });
    std::vector<int> ran;
    int first = 0;
    ASSERT_TRUE(handOff.hand([&] {
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(handOff.hand([&ran, i] {
                std::this_thread::sleep_for(UiHandOff::kSlice + std::chrono::milliseconds(1));
                ran.push_back(i);
            }));
        first = 1;
    }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

} // namespace
