#include "workstation/core/hub/tcpippacketserver.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>

namespace workstation {

CTcpIpPacketServer::CTcpIpPacketServer(int slotCount)
{
    m_slots.reserve(static_cast<std::size_t>(slotCount > 0 ? slotCount : 0));
    for (int i = 0; i < slotCount; ++i)
        m_slots.push_back(std::make_unique<CTcpIpPacketClient>());
}

bool CTcpIpPacketServer::acceptInto(CTcpIpPacketClient& slot)
{
    if (!Accept())
        return false;
    if (m_acceptFilter && !m_acceptFilter(acceptedPeerText(), platform::tcpPeerOf(acceptedSocket()))) {
        DropAccepted();
        return true;
    }
    // Nothing an earlier connection of the slot left, unread or unsent, belongs to this one.
    slot.ClearQueuedOutput();
    slot.TakeAccepted(*this);
    slot.ClearReceived();
    return true;
}

int CTcpIpPacketServer::Poll(int waitMicroseconds, int wakeHandle)
{
    // poll rather than select: a select set cannot hold socket numbers of 1024
    // and above, which a long-running workstation may reach.
    std::array<pollfd, kMaxPollSockets + 1> wait{};
    std::array<int, kMaxPollSockets> slotOf{};
    int count = 0;
    // Free before this pass's reads: a slot that a read frees now is reported
    // free first, and taken only in a later pass.
    std::array<int, kAcceptsPerPass> freeSlots{};
    int freeCount = 0;
    for (int i = 0; i < slotCount() && freeCount < kAcceptsPerPass; ++i) {
        if (!slot(i).IsConnected())
            freeSlots[static_cast<std::size_t>(freeCount++)] = i;
    }
    const bool watchListener = m_socket != kInvalidSocket && freeCount > 0;
    if (watchListener) {
        wait[0] = {m_socket, POLLIN, 0};
        slotOf[0] = -1;
        count = 1;
    }
    for (int i = 0; i < slotCount() && count < kMaxPollSockets; ++i) {
        CTcpIpPacketClient& client = slot(i);
        if (!client.IsConnected())
            continue;
        // A slot with a backlog is not read, so neither its input nor its hang-up
        // may end the wait (one held until the window's hand-off has room would
        // spin the thread); it is met again once its backlog is taken.
        const bool output = client.HasQueuedOutput();
        if (client.HasBacklog() && !output)
            continue;
        const short events = output ? short((client.HasBacklog() ? 0 : POLLIN) | POLLOUT) : short(POLLIN);
        wait[static_cast<std::size_t>(count)] = {client.socketHandle(), events, 0};
        slotOf[static_cast<std::size_t>(count)] = i;
        ++count;
    }
    const bool watchWake = wakeHandle != kInvalidSocket;
    if (watchWake)
        wait[static_cast<std::size_t>(count)] = {wakeHandle, POLLIN, 0};

    timespec timeout{};
    timeout.tv_sec = waitMicroseconds / 1000000;
    timeout.tv_nsec = static_cast<long>(waitMicroseconds % 1000000) * 1000;
    int result = ::ppoll(wait.data(), static_cast<nfds_t>(count + (watchWake ? 1 : 0)), waitMicroseconds < 0 ? nullptr : &timeout,
                         nullptr);
    if (result <= 0)
        return result < 0 && errno == EINTR ? 0 : result;
    if (watchWake && wait[static_cast<std::size_t>(count)].revents != 0) {
        std::uint64_t drained = 0;
        (void)!::read(wakeHandle, &drained, sizeof drained); // non-blocking; empty is fine
        if (--result == 0)
            return 0;
    }

    for (int k = watchListener ? 1 : 0; k < count; ++k) {
        const short revents = wait[static_cast<std::size_t>(k)].revents;
        if (revents == 0)
            continue;
        CTcpIpPacketClient& client = slot(slotOf[static_cast<std::size_t>(k)]);
        if (revents & POLLOUT)
            client.FlushQueuedOutput();
        if ((revents & ~POLLOUT) && !client.HasBacklog())
            client.Receive();
    }
    // Accepted after the reads: the packets read now are handled before any
    // connection accepted in this pass can count against them.
    if (watchListener && wait[0].revents != 0) {
        for (int k = 0; k < freeCount; ++k) {
            if (!acceptInto(slot(freeSlots[static_cast<std::size_t>(k)])))
                break;
        }
    }
    return result;
}

} // namespace workstation
