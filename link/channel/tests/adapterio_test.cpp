#include "link/channel/adapterio.h"
#include "link/channel/mtk2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using namespace vorlink;

// A port that takes at most `room` codes of the next write (-1: fails), then all.
struct ShortPort {
    int room;
    QByteArray tape;
    int operator()(const char* codes, int count)
    {
        const int taken = room < 0 ? -1 : std::min(room, count);
        room = count;
        if (taken > 0)
            tape.append(codes, taken);
        return taken;
    }
};

// Only the text whose codes went out leaves the queue and is reported punched;
// the next call goes on from there, so the tape is the text's codes exactly once
// whatever the port took (a shift written without its character included).
TEST(PunchUnderCredit, OnlyWhatWasWrittenLeavesTheQueue)
{
    const QByteArray text = "AB12";
    unsigned char reg = kMtk2Latin;
    std::array<unsigned char, 16> all{};
    const int allCount = EncodeMtk2(all, text, reg); // A B FIGS 1 2
    ASSERT_EQ(allCount, 5);
    const QByteArray whole(reinterpret_cast<const char*>(all.data()), allCount);
    const struct {
        int room;
        const char* punched;
    } cases[] = {{-1, ""}, {0, ""}, {1, "A"}, {2, "AB"}, {3, "AB"}, {4, "AB1"}, {5, "AB12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        ShortPort port{c.room, {}};
        auto write = [&port](const char* codes, int count) { return port(codes, count); };
        QByteArray queue = text;
        unsigned char encoder = kMtk2Latin;
        const QByteArray punched = punchUnderCredit(write, queue, 10, 16, encoder);
        EXPECT_EQ(punched, QByteArray(c.punched));
        EXPECT_EQ(queue, text.mid(punched.size()));
        EXPECT_EQ(port.tape, whole.left(std::max(c.room, 0)));
        const QByteArray rest = punchUnderCredit(write, queue, 10, 16, encoder);
        EXPECT_EQ(punched + rest, text);
        EXPECT_TRUE(queue.isEmpty());
        EXPECT_EQ(port.tape, whole);
    }
}

// The credit and the code limit bound one call; the rest waits at the front.
TEST(PunchUnderCredit, CreditAndCodeLimitBoundOneCall)
{
    QByteArray tape;
    auto write = [&tape](const char* codes, int count) {
        tape.append(codes, count);
        return count;
    };
    QByteArray queue = "ABCDE";
    unsigned char reg = kMtk2Latin;
    EXPECT_EQ(punchUnderCredit(write, queue, 2, 16, reg), QByteArray("AB"));
    EXPECT_EQ(punchUnderCredit(write, queue, 10, 2, reg), QByteArray("CD"));
    EXPECT_EQ(queue, QByteArray("E"));
    EXPECT_EQ(tape.size(), 4);
}

} // namespace
