#include "workstation/core/hub/tcpippacketclient.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace workstation {

CTcpIpPacketClient::CTcpIpPacketClient(int receiveCapacity, int packetCapacity, int outgoingCapacity, int frameCapacity)
    : m_receiver(receiveCapacity, packetCapacity)
    , m_outgoing(static_cast<std::size_t>(outgoingCapacity), 0)
    , m_frame(static_cast<std::size_t>(frameCapacity), 0)
{
}

int CTcpIpPacketClient::Receive()
{
    if (m_receiver.freeSpace() == 0 && m_receiver.holdsEndMark())
        return 1; // complete frames still waiting; take them out before reading on
    int result = 0;
    if (m_receiver.freeSpace() > 0) {
        do {
            result = Recv(m_receiver.writePosition(), m_receiver.freeSpace());
        } while (result < 0 && errno == EINTR);
    }
    if (result <= 0) {
        Disconnect();
        m_receiver.clear();
        return result;
    }
    m_receiver.commit(result);
    return result;
}

bool CTcpIpPacketClient::NextPacket()
{
    switch (m_receiver.NextPacket()) {
    case common::hubframe::FrameReceiver::Next::Packet:
        return true;
    case common::hubframe::FrameReceiver::Next::CloseMark:
        Disconnect();
        m_receiver.clear();
        return false;
    case common::hubframe::FrameReceiver::Next::None:
        break;
    }
    return false;
}

bool CTcpIpPacketClient::sendAll(const unsigned char* bytes, int length)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
    int sent = 0;
    while (sent < length) {
        const auto result = ::send(m_socket, bytes + sent, static_cast<std::size_t>(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            sent += static_cast<int>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd writable{m_socket, POLLOUT, 0};
        if (::poll(&writable, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

int CTcpIpPacketClient::sendLocked()
{
    if (m_outgoingLength < 0 || m_outgoingLength > outgoingCapacity())
        return 0;
    const int frameLength = Frame(m_outgoing.data(), m_outgoingLength, m_frame.data(), static_cast<int>(m_frame.size()));
    if (frameLength == 0)
        return 0;
    if (m_socket == kInvalidSocket || !IsConnected())
        return -1;
    if (sendAll(m_frame.data(), frameLength))
        return frameLength;
    // Half a frame on the wire would corrupt the stream for the peer: give the
    // connection up. The hub thread sees the end at once and frees the slot.
    ::shutdown(m_socket, SHUT_RDWR);
    return -1;
}

int CTcpIpPacketClient::SendPacket()
{
    std::lock_guard lock(m_lock);
    return sendLocked();
}

int CTcpIpPacketClient::copyAndSendLocked(const unsigned char* packet, int length)
{
    if (length < 0 || length > outgoingCapacity())
        return 0;
    std::memcpy(m_outgoing.data(), packet, static_cast<std::size_t>(length));
    m_outgoingLength = length;
    return sendLocked();
}

int CTcpIpPacketClient::SendPacket(const unsigned char* packet, int length)
{
    std::lock_guard lock(m_lock);
    return copyAndSendLocked(packet, length);
}

int CTcpIpPacketClient::SendPacket(const unsigned char* packet, int length, std::uint64_t connection)
{
    std::lock_guard lock(m_lock);
    if (generation() != connection)
        return -1;
    return copyAndSendLocked(packet, length);
}

} // namespace workstation
