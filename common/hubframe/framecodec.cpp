/*
 * Encodes packets into the hub's escape-marked frames and cuts a received byte stream back into
 * packets. Frame and Unframe work on whole buffers. FrameReceiver keeps one receive buffer whose
 * first m_fill bytes are pending; commit and NextPacket call Resync to bring a start mark to the
 * front, and NextPacket scans escape pairs for an end mark, hands the bytes up to it to Unframe
 * and removes them whether or not they decoded.
 */
#include "common/hubframe/framecodec.h"

#include <cstring>

namespace common {

namespace hubframe {

int Frame(const unsigned char* packet, int length, unsigned char* target, int capacity)
{
    // Below four bytes not even the two marks fit, so nothing is written.
    if (length < 0 || capacity < 4)
        return 0;
    int out = 0;
    target[out++] = kEscape;
    target[out++] = kStart;
    for (int i = 0; i < length; ++i) {
        const int needed = packet[i] == kEscape ? 2 : 1;
        // The 2 keeps room for the end mark, so a byte is taken only if the frame can still be
        // closed: capacity 8192 takes 8188 plain bytes.
        if (out + needed + 2 > capacity)
            return 0;
        target[out++] = packet[i];
        if (needed == 2)
            target[out++] = kEscape;
    }
    if (out + 2 > capacity)
        return 0;
    target[out++] = kEscape;
    target[out++] = kEnd;
    return out;
}

int Unframe(const unsigned char* frame, int frameLength, unsigned char* target, int capacity)
{
    if (frameLength < 2 || frame[0] != kEscape || frame[1] != kStart)
        return 0;
    // For capacity 4096 the limit is 4093, and the check before each store refuses the 4094th
    // byte.
    const int limit = maxPacketLength(capacity);
    int stored = 0;
    for (int i = 2; i < frameLength; ++i) {
        unsigned char byte = frame[i];
        if (byte == kEscape) {
            if (i + 1 >= frameLength)
                return 0;
            const unsigned char second = frame[++i];
            // An end mark straight after the start mark returns 0, the same result as an invalid
            // frame.
            if (second == kEnd)
                return stored;
            if (second != kEscape)
                return 0;
        }
        if (stored >= limit)
            return 0;
        target[stored++] = byte;
    }
    return 0; // no end mark
}

FrameReceiver::FrameReceiver(int receiveCapacity, int packetCapacity)
    : m_buffer(static_cast<std::size_t>(receiveCapacity))
    , m_packet(static_cast<std::size_t>(packetCapacity))
{
}

void FrameReceiver::commit(int count)
{
    if (count <= 0)
        return;
    // Counts beyond the free space are clamped, so m_fill never passes the buffer's size.
    m_fill += count < freeSpace() ? count : freeSpace();
    Resync();
}

void FrameReceiver::dropFront(int count)
{
    if (count >= m_fill) {
        m_fill = 0;
        return;
    }
    std::memmove(m_buffer.data(), m_buffer.data() + count, static_cast<std::size_t>(m_fill - count));
    m_fill -= count;
}

void FrameReceiver::Resync()
{
    const auto* first
        = static_cast<const unsigned char*>(std::memchr(m_buffer.data(), kEscape, static_cast<std::size_t>(m_fill)));
    if (!first) {
        m_fill = 0;
        return;
    }
    const int at = static_cast<int>(first - m_buffer.data());
    // Only a start mark is moved to the front. An FF followed by anything else, or an FF that is
    // the last byte, leaves the bytes before it in place, and they become part of the next frame
    // scanned.
    if (at > 0 && at + 1 < m_fill && m_buffer[at + 1] == kStart)
        dropFront(at);
}

FrameReceiver::Next FrameReceiver::NextPacket()
{
    for (;;) {
        Resync();
        bool discarded = false;
        for (int i = 0; i + 1 < m_fill; ++i) {
            if (m_buffer[i] != kEscape)
                continue;
            const unsigned char second = m_buffer[i + 1];
            if (second == kEnd) {
                // The frame is taken from the buffer's front, so anything before its start mark
                // makes Unframe refuse it.
                const int frameLength = i + 2;
                m_packetLength = Unframe(m_buffer.data(), frameLength, m_packet.data(), packetCapacity());
                dropFront(frameLength);
                if (m_packetLength > 0)
                    return Next::Packet;
                // After a discarded frame the scan restarts at the front, so the next frame's
                // escape pairs are read in step.
                discarded = true;
                break;
            }
            if (second == kClose) {
                m_fill = 0;
                m_packetLength = 0;
                return Next::CloseMark;
            }
            ++i; // any other pair is passed over as a pair
        }
        if (!discarded)
            return Next::None;
    }
}

bool FrameReceiver::holdsEndMark() const
{
    for (int i = 0; i + 1 < m_fill; ++i) {
        if (m_buffer[i] != kEscape)
            continue;
        // This uses the same pairing as NextPacket, so FF FF 0F is no end mark.
        if (m_buffer[i + 1] == kEnd || m_buffer[i + 1] == kClose)
            return true;
        ++i;
    }
    return false;
}

} // namespace hubframe

} // namespace common
