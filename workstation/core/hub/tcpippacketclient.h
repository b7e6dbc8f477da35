#pragma once

#include "common/hubframe/framecodec.h"
#include "workstation/core/hub/tcpipsockets.h"

#include <functional>
#include <vector>

namespace workstation {

// One hub connection slot: the receive buffer, the last packet taken out and
// the outgoing packet. The hub thread receives and closes; any thread may send.
class CTcpIpPacketClient : public CTcpIpClient {
public:
    // Frames the peer has not yet taken wait here, so the hub never waits for a
    // module that does not read; one whose backlog passes this is given up.
    static constexpr int kOutputQueueLimit = 1 << 20;
    // SendPacket's result when the queue would pass its limit: the connection is shut.
    static constexpr int kQueueFull = -2;

    explicit CTcpIpPacketClient(int receiveCapacity = common::hubframe::kReceiveBufferSize,
                                int packetCapacity = common::hubframe::kPacketBufferSize,
                                int outgoingCapacity = common::hubframe::kOutgoingBufferSize,
                                int frameCapacity = common::hubframe::kFrameBufferSize);

    static int Frame(const unsigned char* source, int length, unsigned char* target, int capacity)
    {
        return common::hubframe::Frame(source, length, target, capacity);
    }
    static int Unframe(const unsigned char* frame, int frameLength, unsigned char* target, int capacity)
    {
        return common::hubframe::Unframe(frame, frameLength, target, capacity);
    }

    // One read into the receive buffer; a closed peer, an error or a full buffer
    // that can never hold a valid frame closes the connection.
    int Receive();
    void Resync() { m_receiver.Resync(); }
    // Hub thread: whether the peer has sent what has not been read yet (a read
    // would not wait).
    bool HasUnreadInput() const;
    // Takes the next complete packet out of the receive buffer.
    bool NextPacket();

    // Frames the outgoing buffer and sends what the socket takes at once; the
    // rest waits in the output queue for the hub thread. Returns the frame
    // length, 0 when the frame cannot be built, -1 when the send failed,
    // kQueueFull when the queue would pass its limit; the last two tear the
    // connection down, and the hub thread then frees the slot.
    int SendPacket();
    // Copies the packet into the outgoing buffer and sends it; 0 when it does not fit.
    int SendPacket(const unsigned char* packet, int length);
    // The same, but only to the connection of that generation: -1 once it has gone.
    int SendPacket(const unsigned char* packet, int length, std::uint64_t connection);
    // Forgets what an earlier connection of this slot left unread.
    void ClearReceived()
    {
        m_receiver.clear();
        m_backlog = false;
        m_registered = false;
    }
    // Hub thread: complete packets may wait in the receive buffer beyond one
    // pass's share. Nothing more is read until they are taken out, so none is
    // lost when the peer closes right after sending them.
    void setBacklog(bool backlog) { m_backlog = backlog; }
    bool HasBacklog() const { return m_backlog; }
    // Hub thread: whether a module registered over this connection; one that has
    // not may only register, and gets a smaller share of each pass.
    void setRegistered(bool registered) { m_registered = registered; }
    bool IsRegistered() const { return m_registered; }
    // Hub thread: whether queued bytes wait for the socket to take them, and
    // sending as much of them as it takes now.
    bool HasQueuedOutput();
    void FlushQueuedOutput();
    // Called (under the slot's lock) when bytes start waiting in an empty queue,
    // so the hub thread adds the socket to its wait.
    void setOnQueued(std::function<void()> onQueued) { m_onQueued = std::move(onQueued); }
    // A new connection starts with an empty queue.
    void ClearQueuedOutput();

    const unsigned char* packet() const { return m_receiver.packet(); }
    int packetLength() const { return m_receiver.packetLength(); }
    int receivedBytes() const { return m_receiver.fill(); }
    int outgoingCapacity() const { return static_cast<int>(m_outgoing.size()); }

    // The outgoing buffer; fill it, then call SendPacket().
    unsigned char* outgoing() { return m_outgoing.data(); }
    void setOutgoingLength(int length) { m_outgoingLength = length; }

private:
    int copyAndSendLocked(const unsigned char* packet, int length);
    int sendLocked();
    // Sends from the queue's front what the socket takes without waiting; false
    // on a failed send.
    bool flushLocked();
    void dropQueuedLocked();

    common::hubframe::FrameReceiver m_receiver;
    std::vector<unsigned char> m_outgoing;
    int m_outgoingLength = 0;
    std::vector<unsigned char> m_frame;
    std::vector<unsigned char> m_queued; // frames not yet sent, from m_queuedStart on
    std::size_t m_queuedStart = 0;
    std::function<void()> m_onQueued;
    bool m_backlog = false;
    bool m_registered = false;
};

} // namespace workstation
