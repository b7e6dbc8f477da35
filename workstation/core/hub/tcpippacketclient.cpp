#include "workstation/core/hub/tcpippacketclient.h"

#include <poll.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace workstation {

CTcpIpPacketClient::CTcpIpPacketClient(int receiveCapacity, int packetCapacity, int outgoingCapacity, int frameCapacity)
    : m_receiver(receiveCapacity, packetCapacity)
    , m_outgoing(static_cast<std::size_t>(outgoingCapacity), 0)
    , m_frame(static_cast<std::size_t>(frameCapacity), 0)
{
}

bool CTcpIpPacketClient::HasUnreadInput() const
{
    if (m_socket == kInvalidSocket)
        return false;
    pollfd readable{m_socket, POLLIN, 0};
    return ::poll(&readable, 1, 0) > 0 && (readable.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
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

bool CTcpIpPacketClient::flushLocked()
{
    while (m_queuedStart < m_queued.size()) {
        // A frame's worth at a time, as a peer with a small window takes it best.
        const std::size_t piece = std::min(m_queued.size() - m_queuedStart, m_frame.size());
        const auto result = ::send(m_socket, m_queued.data() + m_queuedStart, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            m_queuedStart += static_cast<std::size_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // What was sent is dropped once it is most of the buffer, so a slow
            // reader's queue never holds much more than its limit.
            if (m_queuedStart > m_queued.size() / 2) {
                m_queued.erase(m_queued.begin(), m_queued.begin() + static_cast<std::ptrdiff_t>(m_queuedStart));
                m_queuedStart = 0;
            }
            return true;
        }
        dropQueuedLocked();
        return false;
    }
    m_queued.clear();
    m_queuedStart = 0;
    return true;
}

void CTcpIpPacketClient::dropQueuedLocked()
{
    // Nothing queued reaches a peer the connection has given up, and with the
    // queue empty every later send tries the socket and fails as this one did,
    // instead of queueing and counting as sent until the end is reported.
    m_queued.clear();
    m_queuedStart = 0;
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
    const std::size_t waiting = m_queued.size() - m_queuedStart;
    if (waiting + static_cast<std::size_t>(frameLength) > static_cast<std::size_t>(kOutputQueueLimit)) {
        ::shutdown(m_socket, SHUT_RDWR);
        dropQueuedLocked();
        return kQueueFull;
    }
    // Whole frames only: the queue keeps the order, and the stream stays intact.
    m_queued.insert(m_queued.end(), m_frame.begin(), m_frame.begin() + frameLength);
    if (waiting == 0 && !flushLocked()) {
        // The peer is gone; the hub thread sees the end at once and frees the slot.
        ::shutdown(m_socket, SHUT_RDWR);
        return -1;
    }
    if (waiting == 0 && m_queuedStart < m_queued.size() && m_onQueued)
        m_onQueued();
    return frameLength;
}

bool CTcpIpPacketClient::HasQueuedOutput()
{
    std::lock_guard lock(m_lock);
    return m_queuedStart < m_queued.size();
}

void CTcpIpPacketClient::FlushQueuedOutput()
{
    std::lock_guard lock(m_lock);
    if (m_socket == kInvalidSocket || !IsConnected())
        return;
    if (!flushLocked())
        ::shutdown(m_socket, SHUT_RDWR);
}

void CTcpIpPacketClient::ClearQueuedOutput()
{
    std::lock_guard lock(m_lock);
    m_queued.clear();
    m_queued.shrink_to_fit(); // a closed reader's backlog is not kept for the next
    m_queuedStart = 0;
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
