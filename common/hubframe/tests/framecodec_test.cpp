/*
 * Tests the hub framing at three levels: byte-exact frames and their decoding, the capacity limits
 * of Frame and Unframe, and how FrameReceiver cuts a stream fed in separate reads. The drain
 * helper copies each read into the receiver, commits it and takes out packets until NextPacket
 * gives something other than Packet. It records whether a close mark came, so each case can state
 * the packets it expects and that the buffer ends empty.
 */
#include "common/hubframe/framecodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace common;

using Bytes = std::vector<unsigned char>;
using hubframe::FrameReceiver;

namespace {

// Joins two byte vectors, so cases read as start + body + end.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes repeated(int count, unsigned char byte)
{
    return Bytes(static_cast<std::size_t>(count), byte);
}

// 2n + 4 is the worst case, every byte an FF that is doubled plus the four mark bytes; the vector
// is then cut to Frame's result, so it comes out empty if Frame refuses.
Bytes framed(const Bytes& packet)
{
    Bytes out(2 * packet.size() + 4);
    out.resize(static_cast<std::size_t>(
        hubframe::Frame(packet.data(), static_cast<int>(packet.size()), out.data(), static_cast<int>(out.size()))));
    return out;
}

struct Drained {
    std::vector<Bytes> packets;
    bool closed = false;
};

// Feeds the chunks as separate reads and takes out every packet after each.
Drained drain(FrameReceiver& receiver, const std::vector<Bytes>& chunks)
{
    Drained result;
    for (const Bytes& chunk : chunks) {
        // Each chunk must fit in freeSpace(), because the copy writes straight to writePosition().
        std::copy(chunk.begin(), chunk.end(), receiver.writePosition());
        receiver.commit(static_cast<int>(chunk.size()));
        // The loop stops at None or CloseMark, and CloseMark has already emptied the buffer.
        for (;;) {
            const auto next = receiver.NextPacket();
            if (next == FrameReceiver::Next::CloseMark)
                result.closed = true;
            if (next != FrameReceiver::Next::Packet)
                break;
            result.packets.emplace_back(receiver.packet(), receiver.packet() + receiver.packetLength());
        }
    }
    return result;
}

} // namespace

TEST(FrameCodec, FramesByteExact)
{
    struct Case {
        const char* name;
        Bytes packet;
        Bytes frame;
    };
    // The close case is a 20-byte packet: source 1, target 3 and command 0x67 (103) as
    // little-endian words, then two zero words. It holds no FF, so the frame adds only the four
    // mark bytes.
    const std::vector<Case> cases = {
        {"empty", {}, {0xFF, 0xF0, 0xFF, 0x0F}},
        {"no FF", {0x01, 0x02, 0x0F, 0xF0}, {0xFF, 0xF0, 0x01, 0x02, 0x0F, 0xF0, 0xFF, 0x0F}},
        {"single FF", {0xFF}, {0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"FF 00 inside", {0xFF, 0x00}, {0xFF, 0xF0, 0xFF, 0xFF, 0x00, 0xFF, 0x0F}},
        // command 103 to module 3 from the hub
        {"close to ICC",
         {0x01, 0, 0, 0, 0x03, 0, 0, 0, 0x67, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0xFF, 0xF0, 0x01, 0, 0, 0, 0x03, 0, 0, 0, 0x67, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x0F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(framed(c.packet), c.frame);
        Bytes decoded(hubframe::kPacketBufferSize);
        const int length
            = hubframe::Unframe(c.frame.data(), static_cast<int>(c.frame.size()), decoded.data(), hubframe::kPacketBufferSize);
        // For the empty packet Unframe returns 0, so the slice is empty and still equals the
        // packet.
        EXPECT_EQ(Bytes(decoded.begin(), decoded.begin() + length), c.packet);
    }
}

TEST(FrameCodec, FrameCapacityLimits)
{
    Bytes target(hubframe::kFrameBufferSize);
    const Bytes allEscapes = repeated(4092, 0xFF);
    // 4092 doubled FFs: 2 + 8184 + 2 = 8188.
    EXPECT_EQ(hubframe::Frame(allEscapes.data(), 4092, target.data(), hubframe::kFrameBufferSize), 8188);
    const Bytes tooMany = repeated(4095, 0xFF); // 8194 bytes framed
    // The 4095th FF fails: out is 8190, and 8190 + 2 + 2 exceeds 8192.
    EXPECT_EQ(hubframe::Frame(tooMany.data(), 4095, target.data(), hubframe::kFrameBufferSize), 0);
    const Bytes plain = repeated(8189, 0x11); // 8188 of them exactly fill the frame buffer
    EXPECT_EQ(hubframe::Frame(plain.data(), 8188, target.data(), hubframe::kFrameBufferSize), 8192);
    // One more byte would need 8193 bytes, so it is refused.
    EXPECT_EQ(hubframe::Frame(plain.data(), 8189, target.data(), hubframe::kFrameBufferSize), 0);
    // the marks alone take four bytes; a negative length frames nothing
    EXPECT_EQ(hubframe::Frame(plain.data(), 0, target.data(), 4), 4);
    EXPECT_EQ(hubframe::Frame(plain.data(), -1, target.data(), hubframe::kFrameBufferSize), 0);
    for (const int capacity : {0, 1, 3}) {
        SCOPED_TRACE(capacity);
        Bytes small = repeated(4, 0xAA);
        // Capacities below four return before the first write, which is why small keeps its AA
        // bytes.
        EXPECT_EQ(hubframe::Frame(plain.data(), 0, small.data(), capacity), 0);
        EXPECT_EQ(small, repeated(4, 0xAA)); // nothing written
    }
}

TEST(FrameCodec, UnframeRefusesWhatIsNoWholeFrame)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int length; // the frame's length as given; the bytes may go on
    };
    // In the last case the end mark sits at indices 3 and 4, but length 4 ends the frame right
    // after the FF, which then has no second byte.
    const std::vector<Case> cases = {
        {"no escape first", {0x00, 0xF0, 0x01, 0xFF, 0x0F}, 5},
        {"no start mark", {0xFF, 0x33, 0x01, 0xFF, 0x0F}, 5},
        {"no end mark", {0xFF, 0xF0, 0x01, 0x02}, 4},
        {"the end mark past the length", {0xFF, 0xF0, 0x01, 0xFF, 0x0F}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes decoded(hubframe::kPacketBufferSize);
        EXPECT_EQ(hubframe::Unframe(c.bytes.data(), c.length, decoded.data(), hubframe::kPacketBufferSize), 0);
    }
}

TEST(FrameReceiver, CutsTheStreamIntoPackets)
{
    const Bytes start{0xFF, 0xF0};
    const Bytes end{0xFF, 0x0F};
    // 4093 is maxPacketLength(4096), the largest body the default receiver decodes; the 4094-byte
    // body is discarded as too long.
    const Bytes body4093 = repeated(4093, 0x41);
    const Bytes body4094 = repeated(4094, 0x41);
    struct Case {
        const char* name;
        std::vector<Bytes> chunks;
        std::vector<Bytes> packets;
        bool closed;
    };
    // When a read ends on an FF, the scan cannot see its pair yet, so nothing is taken until the
    // 0F arrives; the pairs FF FF and FF 0F still come out right across two reads. Garbage without
    // an FF is dropped by Resync. An FF in the garbage stops Resync from dropping it, so the frame
    // taken from the buffer front fails Unframe. The empty frame decodes to 0 bytes and is
    // discarded like an invalid one.
    const std::vector<Case> cases = {
        {"one frame", {start + Bytes{1, 2} + end}, {{1, 2}}, false},
        {"two frames in one read", {start + Bytes{1} + end + start + Bytes{2} + end}, {{1}, {2}}, false},
        {"end mark split after FF", {start + Bytes{1, 0xFF}, {0x0F}}, {{1}}, false},
        {"escaped FF split", {start + Bytes{1, 0xFF}, {0xFF, 0xFF, 0x0F}}, {{1, 0xFF}}, false},
        {"garbage without FF before start", {Bytes{'a', 'b'} + start + Bytes{7} + end}, {{7}}, false},
        // the FF of the garbage makes the whole stretch one invalid frame
        {"garbage with FF before start", {Bytes{'a', 0xFF, 0x12, 'b'} + start + Bytes{7} + end}, {}, false},
        {"garbage with FF, then a good frame",
         {Bytes{'a', 0xFF, 0x12} + start + Bytes{7} + end + start + Bytes{8} + end},
         {{8}},
         false},
        // garbage between frames, behind a good and behind a discarded one
        {"garbage between frames", {start + Bytes{1} + end + Bytes{'z'} + start + Bytes{2} + end}, {{1}, {2}}, false},
        {"garbage behind an invalid frame",
         {start + Bytes{1, 0xFF, 0x33} + end + Bytes{'z'} + start + Bytes{9} + end},
         {{9}},
         false},
        // the scan starts again at the front, not inside the next frame's escaped FF
        {"escaped FF and 0F behind an invalid frame",
         {start + Bytes{1, 0xFF, 0x33} + end + framed({1, 2, 3, 0xFF, 0x0F, 4})},
         {{1, 2, 3, 0xFF, 0x0F, 4}},
         false},
        {"empty frame", {start + end}, {}, false},
        {"invalid pair inside a frame", {start + Bytes{1, 0xFF, 0x33, 2} + end}, {}, false},
        {"body of 4093 bytes", {start + body4093 + end}, {body4093}, false},
        {"body of 4094 bytes", {start + body4094 + end}, {}, false},
        {"close mark drops the rest", {start + Bytes{1} + end + Bytes{0xFF, 0x00} + start + Bytes{2} + end}, {{1}}, true},
        {"no FF at all", {Bytes{'x', 'y', 'z'}}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReceiver receiver;
        const Drained result = drain(receiver, c.chunks);
        EXPECT_EQ(result.packets, c.packets);
        EXPECT_EQ(result.closed, c.closed);
        // Every case, even one that ends with a discarded frame or a close mark, leaves nothing
        // pending.
        EXPECT_EQ(receiver.fill(), 0);
    }
}

TEST(FrameReceiver, TakesOutOnePacketPerCall)
{
    FrameReceiver receiver;
    const Bytes two = framed({1}) + framed({2});
    std::copy(two.begin(), two.end(), receiver.writePosition());
    receiver.commit(static_cast<int>(two.size()));
    ASSERT_EQ(receiver.NextPacket(), FrameReceiver::Next::Packet);
    EXPECT_EQ(receiver.packet()[0], 1);
    // Only the second frame, FF F0 02 FF 0F, is left: five bytes.
    EXPECT_EQ(receiver.fill(), static_cast<int>(framed({2}).size()));
    ASSERT_EQ(receiver.NextPacket(), FrameReceiver::Next::Packet);
    EXPECT_EQ(receiver.packet()[0], 2);
    EXPECT_EQ(receiver.NextPacket(), FrameReceiver::Next::None);
    // after a close mark there is no packet
    const Bytes close{0xFF, 0x00};
    std::copy(close.begin(), close.end(), receiver.writePosition());
    receiver.commit(2);
    EXPECT_EQ(receiver.NextPacket(), FrameReceiver::Next::CloseMark);
    // The close mark also resets the length of the last packet taken, which was 1 here.
    EXPECT_EQ(receiver.packetLength(), 0);
}

// What a read brings that can start no frame makes no room wait for it.
TEST(FrameReceiver, CommitDropsWhatLiesBeforeAStartMark)
{
    struct Case {
        const char* name;
        Bytes read;
        int fill;
    };
    // With no FF, Resync empties the buffer; otherwise the bytes before FF F0 go, leaving FF F0
    // 01, three bytes.
    const std::vector<Case> cases = {
        {"no FF", {'x', 'y', 'z'}, 0},
        {"garbage before a start mark", {'a', 'b', 0xFF, 0xF0, 0x01}, 3},
        {"one byte before a start mark", {'a', 0xFF, 0xF0, 0x01}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReceiver receiver(16, 16);
        std::copy(c.read.begin(), c.read.end(), receiver.writePosition());
        receiver.commit(static_cast<int>(c.read.size()));
        EXPECT_EQ(receiver.fill(), c.fill);
    }
}

TEST(FrameReceiver, FullBufferWithoutEndMarkIsRecognised)
{
    FrameReceiver receiver(16, 16);
    const Bytes unfinished = Bytes{0xFF, 0xF0} + repeated(14, 0x41);
    std::copy(unfinished.begin(), unfinished.end(), receiver.writePosition());
    receiver.commit(16);
    // The buffer is full and holds no end mark, so no further read can complete this frame.
    EXPECT_EQ(receiver.freeSpace(), 0);
    EXPECT_FALSE(receiver.holdsEndMark());

    FrameReceiver waiting(16, 16);
    // framed({1, 2}) is six bytes, so with the unfinished start and eight more bytes the buffer is
    // full, and the end mark lies in the first frame.
    const Bytes complete = framed({1, 2}) + Bytes{0xFF, 0xF0} + repeated(8, 0x41);
    std::copy(complete.begin(), complete.end(), waiting.writePosition());
    waiting.commit(16);
    EXPECT_TRUE(waiting.holdsEndMark());
    // an escaped FF followed by 0F is no end mark
    FrameReceiver escaped(8, 8);
    // FF FF is taken as one pair, so the 0F after it is never paired with the second FF.
    const Bytes notEnd{0xFF, 0xF0, 0xFF, 0xFF, 0x0F, 0x41, 0x41, 0x41};
    std::copy(notEnd.begin(), notEnd.end(), escaped.writePosition());
    escaped.commit(8);
    EXPECT_FALSE(escaped.holdsEndMark());
    // an FF at the end of what came is no end mark yet, whatever the buffer held before
    FrameReceiver reused(16, 16);
    // The old frame FF F0 01 FF 0F leaves its 0F at index 4. NextPacket empties the buffer and the
    // cut bytes overwrite indices 0 to 3, so that 0F lies past fill and the scan stops before the
    // trailing FF.
    const Bytes first = framed({1});
    std::copy(first.begin(), first.end(), reused.writePosition());
    reused.commit(static_cast<int>(first.size()));
    ASSERT_EQ(reused.NextPacket(), FrameReceiver::Next::Packet);
    const Bytes cut{0xFF, 0xF0, 0x41, 0xFF};
    std::copy(cut.begin(), cut.end(), reused.writePosition());
    reused.commit(4);
    EXPECT_FALSE(reused.holdsEndMark());
    // one whole frame
    FrameReceiver whole(8, 8);
    const Bytes one = framed({0x41});
    std::copy(one.begin(), one.end(), whole.writePosition());
    whole.commit(static_cast<int>(one.size()));
    EXPECT_TRUE(whole.holdsEndMark());
    // a bare close mark from the peer
    FrameReceiver bare(8, 8);
    // Resync leaves a buffer that starts with FF in place, so a bare FF 00 stays to be found.
    const Bytes closeMark{0xFF, 0x00};
    std::copy(closeMark.begin(), closeMark.end(), bare.writePosition());
    bare.commit(2);
    EXPECT_TRUE(bare.holdsEndMark());
    // a close mark ends what is there too
    FrameReceiver closing(8, 8);
    // FF 00 counts wherever it lies, even inside an unfinished frame.
    const Bytes closed{0xFF, 0xF0, 0x41, 0xFF, 0x00, 0x41, 0x41, 0x41};
    std::copy(closed.begin(), closed.end(), closing.writePosition());
    closing.commit(8);
    EXPECT_TRUE(closing.holdsEndMark());
}
