#pragma once

#include <cstdint>
#include <vector>

namespace common {

// The record carried in one hub frame, little-endian on the wire:
// source, target, command, two reserved words, then the payload.
namespace hubpacket {

inline constexpr int kSourceOffset = 0;
inline constexpr int kTargetOffset = 4;
inline constexpr int kCommandOffset = 8;
inline constexpr int kPayloadOffset = 20;
inline constexpr int kBaseLength = 20;  // a full header
inline constexpr int kHeaderWords = 12; // source, target and command

inline std::int32_t readInt32(const unsigned char* bytes, int offset)
{
    const unsigned char* p = bytes + offset;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
                                     | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

inline void writeInt32(unsigned char* bytes, int offset, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    unsigned char* p = bytes + offset;
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

} // namespace hubpacket

// A packet of `length` bytes, zero-filled, with the header words set.
struct ModulePacket {
    std::vector<unsigned char> bytes;

    ModulePacket() = default;
    // A packet shorter than the header (tests of short packets) keeps what fits.
    ModulePacket(std::int32_t source, std::int32_t target, std::int32_t command, int length = hubpacket::kBaseLength);
    // Takes the bytes of a received packet as they are.
    static ModulePacket fromBytes(const unsigned char* data, int length);

    int length() const { return static_cast<int>(bytes.size()); }
    const unsigned char* data() const { return bytes.data(); }
    unsigned char* data() { return bytes.data(); }
    // Header words read from a packet too short to hold them are 0.
    std::int32_t word(int offset) const;
    std::int32_t source() const { return word(hubpacket::kSourceOffset); }
    std::int32_t target() const { return word(hubpacket::kTargetOffset); }
    std::int32_t command() const { return word(hubpacket::kCommandOffset); }
    // Writes a word that lies inside the packet; others are ignored.
    void setWord(int offset, std::int32_t value);
};

// Module ids on the hub.
namespace hubmodule {
inline constexpr int kNone = 0; // a connection not yet registered
inline constexpr int kHub = 1;  // the workstation itself
inline constexpr int kCash = 2;
inline constexpr int kInternetCentre = 3;
inline constexpr int kDbSync = 4;
inline constexpr int kLink = 7;
inline constexpr int kLast = 10;
} // namespace hubmodule

// Commands the hub itself sends or handles.
namespace hubcommand {
inline constexpr int kRegister = 1;
inline constexpr int kUnregister = 2;
inline constexpr int kAskAdminMode = 4;
inline constexpr int kSyncState0 = 30;
inline constexpr int kSyncState1 = 31;
inline constexpr int kMinimise = 101;
inline constexpr int kRestore = 102;
inline constexpr int kClose = 103;
inline constexpr int kNotDelivered = 104;
inline constexpr int kAdminMode = 105;
inline constexpr int kSaveJournal = 106;
inline constexpr int kRefresh = 401;
inline constexpr int kCashPrintError = 302;
} // namespace hubcommand

} // namespace common
