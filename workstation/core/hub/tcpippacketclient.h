#pragma once

#include "common/hubframe/framecodec.h"
#include "workstation/core/hub/tcpipsockets.h"

#include <vector>

namespace workstation {

// One hub connection slot: the receive buffer, the last packet taken out and
// the outgoing packet. The hub thread receives and closes; any thread may send.
class CTcpIpPacketClient : public CTcpIpClient {
public:
    // A whole frame must leave within this time, or the connection is given up.
    static constexpr int kSendTimeoutMs = 2000;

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
    // Takes the next complete packet out of the receive buffer.
    bool NextPacket();

    // Frames the outgoing buffer and sends the whole frame. Returns the frame
    // length, 0 when the frame cannot be built, -1 when the send failed; a failed
    // send tears the connection down, and the hub thread then frees the slot.
    int SendPacket();
    // Copies the packet into the outgoing buffer and sends it; 0 when it does not fit.
    int SendPacket(const unsigned char* packet, int length);
    // The same, but only to the connection of that generation: -1 once it has gone.
    int SendPacket(const unsigned char* packet, int length, std::uint64_t connection);
    // Forgets what an earlier connection of this slot left unread.
    void ClearReceived() { m_receiver.clear(); }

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
    [[nodiscard]] bool sendAll(const unsigned char* bytes, int length);

    common::hubframe::FrameReceiver m_receiver;
    std::vector<unsigned char> m_outgoing;
    int m_outgoingLength = 0;
    std::vector<unsigned char> m_frame;
};

} // namespace workstation
