#include "common/hubframe/modulepacket.h"

#include <gtest/gtest.h>

#include <vector>

using namespace common;

namespace {

std::vector<unsigned char> bytes(std::initializer_list<int> values)
{
    return std::vector<unsigned char>(values.begin(), values.end());
}

} // namespace

// Header words are little-endian at fixed places; a packet built shorter or
// longer than the header keeps its length, zero-filled.
TEST(ModulePacket, HeaderWordsAreLittleEndianAtTheirPlaces)
{
    const ModulePacket packet(7, -2, 0x01020304, 24);
    EXPECT_EQ(packet.bytes, bytes({7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ModulePacket(7, 1, 5, 6).bytes, bytes({7, 0, 0, 0, 1, 0}));
    EXPECT_EQ(ModulePacket(7, 1, 5, -1).length(), 0);

    ModulePacket changed = packet;
    changed.setWord(20, -1);
    EXPECT_EQ(changed.word(20), -1);
    EXPECT_EQ(changed.bytes[23], 0xFF);
}

// What a peer sends is taken as it is, however short: a word it does not hold
// whole reads 0, and a word written outside it changes nothing.
TEST(ModulePacket, ShortPacketsReadZeroAndTakeNoWordOutside)
{
    const unsigned char received[] = {2, 0, 0, 0, 1, 0, 0, 0, 0x2D, 1};
    ModulePacket packet = ModulePacket::fromBytes(received, int(sizeof received));
    EXPECT_EQ(packet.length(), 10);
    EXPECT_EQ(packet.source(), 2);
    EXPECT_EQ(packet.target(), 1);
    EXPECT_EQ(packet.command(), 0);        // two of its four bytes came
    EXPECT_EQ(packet.word(6), 0x012D0000); // the last whole word
    ModulePacket inside = packet;
    inside.setWord(6, 0x55555555);
    EXPECT_EQ(inside.bytes, bytes({2, 0, 0, 0, 1, 0, 0x55, 0x55, 0x55, 0x55}));
    for (const int offset : {-1, -4, 7, 8, 10, 1000}) {
        EXPECT_EQ(packet.word(offset), 0) << offset;
        ModulePacket written = packet;
        written.setWord(offset, 0x55555555);
        EXPECT_EQ(written.bytes, packet.bytes) << offset;
    }
    EXPECT_EQ(ModulePacket::fromBytes(received, 0).length(), 0);
    EXPECT_EQ(ModulePacket::fromBytes(received, -3).length(), 0);
}
