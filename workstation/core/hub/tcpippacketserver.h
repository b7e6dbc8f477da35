#pragma once

#include "workstation/core/hub/tcpippacketclient.h"

#include <memory>
#include <vector>

namespace workstation {

// The hub's listening socket with a fixed number of connection slots.
class CTcpIpPacketServer : public CTcpIpServer {
public:
    static constexpr int kMaxPollSockets = 64;
    // The wait of one pass when the caller gives none.
    static constexpr int kDefaultWaitMicroseconds = 100;

    explicit CTcpIpPacketServer(int slotCount);

    // One pass of waiting, accepting and reading; above 0 when it saw activity.
    // The listening socket is left out of the wait while every slot is taken, so
    // a waiting connection stays in the backlog without waking every pass.
    int Poll(int waitMicroseconds = kDefaultWaitMicroseconds);

    int slotCount() const { return static_cast<int>(m_slots.size()); }
    CTcpIpPacketClient& slot(int index) { return *m_slots[static_cast<std::size_t>(index)]; }

private:
    std::vector<std::unique_ptr<CTcpIpPacketClient>> m_slots;
};

} // namespace workstation
