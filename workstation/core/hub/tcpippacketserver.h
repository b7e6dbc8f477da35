#pragma once

#include "workstation/core/hub/tcpippacketclient.h"

#include "platform/tcppeer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace workstation {

// The hub's listening socket with a fixed number of connection slots.
class CTcpIpPacketServer : public CTcpIpServer {
public:
    static constexpr int kMaxPollSockets = 64;
    // The wait of one pass when the caller gives none.
    static constexpr int kDefaultWaitMicroseconds = 100;
    static constexpr int kWaitForever = -1;
    // A burst of connects is taken a few at a time, so every connection accepted
    // in one pass has its first packets read before many more come in.
    static constexpr int kAcceptsPerPass = 4;

    // Whether a peer at this address, and with this owner where it is on this
    // machine, may take a slot. Both are taken as the connection is accepted; a
    // refused one is closed then, before anything it sent is read.
    using AcceptFilter = std::function<bool(const std::string& peerAddress, const platform::TcpPeer& peer)>;

    explicit CTcpIpPacketServer(int slotCount);

    void setAcceptFilter(AcceptFilter filter) { m_acceptFilter = std::move(filter); }

    // One pass of waiting, reading, sending queued output and accepting; above 0
    // when it saw activity. The wait ends at the first ready socket
    // (kWaitForever: only then). The listening socket is left out of the wait
    // while every slot is taken, so a waiting connection stays in the backlog
    // without waking every pass.
    // `wakeHandle`, when given, ends the wait too; it is drained and counts as no
    // activity.
    int Poll(int waitMicroseconds = kDefaultWaitMicroseconds, int wakeHandle = kInvalidSocket);

    int slotCount() const { return static_cast<int>(m_slots.size()); }
    CTcpIpPacketClient& slot(int index) { return *m_slots[static_cast<std::size_t>(index)]; }

private:
    // False when nothing was waiting to be accepted.
    bool acceptInto(CTcpIpPacketClient& slot);

    std::vector<std::unique_ptr<CTcpIpPacketClient>> m_slots;
    AcceptFilter m_acceptFilter;
};

} // namespace workstation
