/*
 * Builds and reads hub packets held as a byte vector with little-endian header words; every word
 * access is checked against the current length.
 */
#include "common/hubframe/modulepacket.h"

namespace common {

ModulePacket::ModulePacket(std::int32_t source, std::int32_t target, std::int32_t command, int length)
    : bytes(static_cast<std::size_t>(hubpacket::kBaseLength), 0)
{
    setWord(hubpacket::kSourceOffset, source);
    setWord(hubpacket::kTargetOffset, target);
    setWord(hubpacket::kCommandOffset, command);
    // Resizing after the header is written cuts a short packet: length 6 keeps the source and half
    // the target.
    bytes.resize(static_cast<std::size_t>(length < 0 ? 0 : length), 0);
}

ModulePacket ModulePacket::fromBytes(const unsigned char* data, int length)
{
    ModulePacket packet;
    if (length > 0)
        packet.bytes.assign(data, data + length);
    return packet;
}

std::int32_t ModulePacket::word(int offset) const
{
    // In a 10-byte packet, word(8) needs bytes 8 to 11 and gives 0.
    return offset >= 0 && offset + 4 <= length() ? hubpacket::readInt32(bytes.data(), offset) : 0;
}

void ModulePacket::setWord(int offset, std::int32_t value)
{
    if (offset >= 0 && offset + 4 <= length())
        hubpacket::writeInt32(bytes.data(), offset, value);
}

} // namespace common
