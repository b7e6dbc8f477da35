// The hub's hand-off to the window's thread under a flood of work.
#include "workstation/core/hub/uihandoff.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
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

// The hub is told there is no room before the hand-off is full, so what it cannot
// hold back (a module coming or going) still fits; it is told once the window has
// worked the hand-off down to half, and only when it asked.
TEST(UiHandOff, SaysNoRoomBeforeItIsFullAndTellsWhenHalfIsTaken)
{
    UiHandOff handOff([](std::function<void()>) {}, 32);
    std::vector<int> roomAt; // pieces pending when told
    std::size_t pending = 0;
    handOff.setOnRoom([&] { roomAt.push_back(int(pending)); });
    while (handOff.hasRoom(UiHandOff::kNoSender)) {
        ASSERT_TRUE(handOff.hand([&] { --pending; }));
        ++pending;
    }
    EXPECT_EQ(pending, 30U);
    ASSERT_TRUE(handOff.hand([&] { --pending; })); // the last sixteenth is kept
    ++pending;
    handOff.runPending();
    EXPECT_EQ(roomAt, (std::vector<int>{17})); // once: 16 left behind the piece it took
    EXPECT_TRUE(handOff.hasRoom(UiHandOff::kNoSender));
    ASSERT_TRUE(handOff.hand([&] { --pending; }));
    handOff.runPending();
    EXPECT_EQ(roomAt.size(), 1U); // not asked, not told
}

// One module's burst takes a sixteenth of the hand-off and no more: that module is
// held back and told once the window has taken half of its work, while the other
// modules and the work of nobody's packets still fit.
TEST(UiHandOff, ASendersShareIsASixteenthAndOnlyThatSenderIsHeldBack)
{
    UiHandOff handOff([](std::function<void()>) {}, 64);
    constexpr int kFlooding = 3;
    constexpr int kOther = 4;
    std::vector<int> roomAt; // the flooding module's pieces pending when told
    int pending = 0;
    handOff.setOnRoom([&] { roomAt.push_back(pending); });
    while (handOff.hasRoom(kFlooding)) {
        ASSERT_TRUE(handOff.hand([&] { --pending; }, kFlooding));
        ++pending;
    }
    EXPECT_EQ(pending, 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(handOff.hasRoom(kOther)) << i;
        ASSERT_TRUE(handOff.hand([] {}, kOther));
    }
    EXPECT_FALSE(handOff.hasRoom(kOther)); // its own share taken now
    EXPECT_TRUE(handOff.hasRoom(UiHandOff::kNoSender));
    EXPECT_FALSE(handOff.hasRoom(kFlooding));
    handOff.runPending();
    // Told once for the flooding one, at half its share (counted before the piece
    // ran), and once for the other.
    EXPECT_EQ(roomAt, (std::vector<int>{3, 0}));
    EXPECT_TRUE(handOff.hasRoom(kFlooding));
}

// Past its limit the hand-off takes nothing more and counts what it refused; the
// count is told once, and there is room again once the window has worked.
TEST(UiHandOff, WorkBeyondTheLimitIsRefusedAndCounted)
{
    UiHandOff handOff([](std::function<void()>) {}, 8);
    int ran = 0;
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(handOff.hand([&] { ++ran; })) << i;
    EXPECT_FALSE(handOff.hand([&] { ++ran; }));
    EXPECT_FALSE(handOff.hand([&] { ++ran; }));
    EXPECT_EQ(handOff.takeDropped(), 2U);
    EXPECT_EQ(handOff.takeDropped(), 0U);
    handOff.runPending();
    EXPECT_EQ(ran, 8);
    EXPECT_TRUE(handOff.hand([&] { ++ran; }));
}

// A piece that opens a message box runs the event loop, which may ask the hand-off
// to run again: the next piece waits until the box's piece is done. Work handed once
// all has run is posted anew.
TEST(UiHandOff, APieceRunsWholeBeforeTheNextAndLaterWorkIsPostedAgain)
{
    std::vector<std::function<void()>> posted;
    UiHandOff handOff([&](std::function<void()> run) { posted.push_back(std::move(run)); });
    std::vector<std::string> ran;
    ASSERT_TRUE(handOff.hand([&] {
        ran.push_back("box opened");
        handOff.runPending(); // the box's event loop
        ran.push_back("box closed");
    }));
    ASSERT_TRUE(handOff.hand([&] { ran.push_back("next"); }));
    handOff.runPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"box opened", "box closed", "next"}));
    const std::size_t posts = posted.size();
    ASSERT_TRUE(handOff.hand([&] { ran.push_back("later"); }));
    ASSERT_EQ(posted.size(), posts + 1);
    posted.back()();
    EXPECT_EQ(ran.back(), "later");
}

} // namespace
