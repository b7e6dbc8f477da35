/*
 * Checks that once a send on an accepted packet slot fails, by shutting the slot or by filling its
 * queue against a peer that never reads, every later send returns -1. Each case builds a fresh
 * loopback listener, peer and slot before its failing send.
 */
#include "workstation/core/hub/tcpippacketclient.h"

#include "common/hubframe/modulepacket.h"
#include "testsupport/hubtestclient.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <functional>

using namespace workstation;

namespace {

// Once a send has found the peer gone, or the queue over its limit, every later
// send fails too: nothing is counted as sent that can never leave.
TEST(TcpIpPacketClient, AfterAFailedSendEverySendFails)
{
    const common::ModulePacket small(1, 3, 700);
    const common::ModulePacket big(1, 3, 700, 4000);
    const struct {
        const char* name;
        std::function<int(CTcpIpPacketClient&)> fail; // the first failing send's result
        int result;
    } cases[] = {
        {"shut",
         [&](CTcpIpPacketClient& slot) {
             slot.Shut();
             return slot.SendPacket(small.data(), small.length());
         },
         -1},
        {"queue over its limit",
         [&](CTcpIpPacketClient& slot) {
             int result = 1;
             // Sends until one returns zero or less, at most 1000 times; result starts at 1 so the
             // first send always happens.
             for (int i = 0; i < 1000 && result > 0; ++i)
                 result = slot.SendPacket(big.data(), big.length());
             return result;
         },
         CTcpIpPacketClient::kQueueFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTcpIpServer listener;
        ASSERT_TRUE(listener.Listen(0, INADDR_LOOPBACK));
        testsupport::HubTestClient peer; // never reads
        ASSERT_TRUE(peer.connectTo(listener.localPort()));
        CTcpIpPacketClient slot;
        ASSERT_TRUE(listener.Accept() && slot.TakeAccepted(listener));
        // Small buffers at both ends make the kernel stop taking data soon, so the slot's queue
        // fills within the loop.
        constexpr int kSmallBuffer = 4096;
        ::setsockopt(peer.socketHandle(), SOL_SOCKET, SO_RCVBUF, &kSmallBuffer, sizeof kSmallBuffer);
        ::setsockopt(slot.socketHandle(), SOL_SOCKET, SO_SNDBUF, &kSmallBuffer, sizeof kSmallBuffer);
        EXPECT_EQ(c.fail(slot), c.result);
        // Two further sends show the failed state persists.
        EXPECT_EQ(slot.SendPacket(small.data(), small.length()), -1);
        EXPECT_EQ(slot.SendPacket(small.data(), small.length()), -1);
    }
}

} // namespace
