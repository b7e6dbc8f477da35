#include "workstation/core/hub/tcpippacketserver.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <ctime>

namespace workstation {

CTcpIpPacketServer::CTcpIpPacketServer(int slotCount)
{
    m_slots.reserve(static_cast<std::size_t>(slotCount > 0 ? slotCount : 0));
    for (int i = 0; i < slotCount; ++i)
        m_slots.push_back(std::make_unique<CTcpIpPacketClient>());
}

int CTcpIpPacketServer::Poll(int waitMicroseconds)
{
    // poll rather than select: a select set cannot hold socket numbers of 1024
    // and above, which a long-running workstation may reach.
    std::array<pollfd, kMaxPollSockets> wait{};
    std::array<int, kMaxPollSockets> slotOf{};
    int count = 0;
    int freeSlot = -1;
    for (int i = 0; i < slotCount(); ++i) {
        if (!m_slots[static_cast<std::size_t>(i)]->IsConnected()) {
            freeSlot = i;
            break;
        }
    }
    const bool watchListener = freeSlot >= 0 && m_socket != kInvalidSocket;
    if (watchListener) {
        wait[0] = {m_socket, POLLIN, 0};
        slotOf[0] = -1;
        count = 1;
    }
    for (int i = 0; i < slotCount() && count < kMaxPollSockets; ++i) {
        CTcpIpPacketClient& client = slot(i);
        if (!client.IsConnected())
            continue;
        wait[static_cast<std::size_t>(count)] = {client.socketHandle(), POLLIN, 0};
        slotOf[static_cast<std::size_t>(count)] = i;
        ++count;
    }

    timespec timeout{};
    timeout.tv_sec = waitMicroseconds / 1000000;
    timeout.tv_nsec = static_cast<long>(waitMicroseconds % 1000000) * 1000;
    int result = ::ppoll(wait.data(), static_cast<nfds_t>(count), &timeout, nullptr);
    if (result <= 0)
        return result < 0 && errno == EINTR ? 0 : result;

    bool accepted = false;
    if (watchListener && wait[0].revents != 0) {
        Accept();
        slot(freeSlot).TakeAccepted(*this);
        accepted = true;
    }
    if (accepted && result == 1)
        return 1;
    for (int k = watchListener ? 1 : 0; k < count; ++k) {
        if (wait[static_cast<std::size_t>(k)].revents != 0)
            slot(slotOf[static_cast<std::size_t>(k)]).Receive();
    }
    return result;
}

} // namespace workstation
