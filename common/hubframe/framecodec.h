#pragma once

#include <vector>

namespace common {

// The hub's framing: FF F0, the packet with every FF doubled, FF 0F; FF 00 asks
// the receiver to close. No length field and no checksum, so a receiver finds
// packets only by these marks. The workstation and the link program's hub client
// both use it, each with its own buffer sizes.
namespace hubframe {

inline constexpr unsigned char kEscape = 0xFF;
inline constexpr unsigned char kStart = 0xF0;
inline constexpr unsigned char kEnd = 0x0F;
inline constexpr unsigned char kClose = 0x00;

// The workstation's sizes: receive buffer, decoded packet, outgoing packet, frame.
inline constexpr int kReceiveBufferSize = 8192;
inline constexpr int kPacketBufferSize = 4096;
inline constexpr int kOutgoingBufferSize = 4096;
inline constexpr int kFrameBufferSize = 8192;

// A decode target of `capacity` bytes takes packets of at most capacity - 3
// bytes (4093 for the workstation's 4096); peers rely on that limit.
constexpr int maxPacketLength(int capacity)
{
    return capacity - 3;
}

// Frames `length` bytes into `target`; returns the frame length, 0 when the
// frame would not fit in `capacity` bytes.
int Frame(const unsigned char* packet, int length, unsigned char* target, int capacity);

// Decodes one whole frame (start mark to end mark); returns the packet length,
// 0 when the frame is invalid, empty or longer than the target allows.
int Unframe(const unsigned char* frame, int frameLength, unsigned char* target, int capacity);

// The receive side of one connection: bytes read from the socket go in, packets
// come out. Both buffers are allocated once, so receiving allocates nothing.
class FrameReceiver {
public:
    enum class Next { None, Packet, CloseMark };

    FrameReceiver(int receiveCapacity = kReceiveBufferSize, int packetCapacity = kPacketBufferSize);

    // Where the next read goes and how much room is left.
    unsigned char* writePosition() { return m_buffer.data() + m_fill; }
    int freeSpace() const { return static_cast<int>(m_buffer.size()) - m_fill; }
    // Counts `count` bytes just read into writePosition() and resynchronises.
    void commit(int count);
    void clear() { m_fill = 0; }

    // Drops what lies before the first FF byte, and moves a start mark to the front.
    void Resync();
    // Takes out the first complete frame. Invalid frames are discarded on the way,
    // so a valid frame behind one is still found. CloseMark empties the buffer.
    Next NextPacket();
    // Whether the buffer holds an end or close mark (a frame that can complete).
    bool holdsEndMark() const;

    const unsigned char* packet() const { return m_packet.data(); }
    int packetLength() const { return m_packetLength; }
    int fill() const { return m_fill; }
    const unsigned char* data() const { return m_buffer.data(); }
    int receiveCapacity() const { return static_cast<int>(m_buffer.size()); }
    int packetCapacity() const { return static_cast<int>(m_packet.size()); }

private:
    void dropFront(int count);

    std::vector<unsigned char> m_buffer;
    int m_fill = 0;
    std::vector<unsigned char> m_packet;
    int m_packetLength = 0;
};

} // namespace hubframe

} // namespace common
