#pragma once

#include "common/hubframe/framecodec.h"
#include "common/hubframe/modulepacket.h"
#include "testsupport/wait.h"

#include <optional>
#include <vector>

namespace testsupport {

// A module on the hub for tests: connects over loopback, registers, sends and
// receives framed packets. Every wait is bounded by its time-out. Plain sockets and
// no test framework, so module programs (fake cash register, fake modules) use it too.
class HubTestClient {
public:
    static constexpr int kDefaultWaitMs = testsupport::kDefaultWaitMs;

    HubTestClient();
    ~HubTestClient();
    HubTestClient(const HubTestClient&) = delete;
    HubTestClient& operator=(const HubTestClient&) = delete;

    // Connects to the hub on 127.0.0.1, from `from` when given (another local
    // address, such as 127.0.0.2, stands in for a peer on the network).
    bool connectTo(int port, const char* from = nullptr);
    void close();
    bool isOpen() const { return m_socket >= 0; }
    int socketHandle() const { return m_socket; }

    // Sends raw bytes as they are (frames, garbage, split frames).
    bool sendRaw(const std::vector<unsigned char>& bytes);
    bool send(const common::ModulePacket& packet);
    // Command 1 from `id` to the hub, `length` bytes long (the link program sends 16).
    bool registerAs(int id, int length = common::hubpacket::kBaseLength);

    // The next packet, or nothing when none came within the wait or the hub closed.
    std::optional<common::ModulePacket> receive(int waitMs = kDefaultWaitMs);
    // Skips packets until one with this command arrives.
    std::optional<common::ModulePacket> receiveCommand(int command, int waitMs = kDefaultWaitMs);
    // True when the hub closed the connection within the wait.
    bool waitClosed(int waitMs = kDefaultWaitMs);
    // True when the hub closed the connection within the wait without a packet
    // first; false at once when a packet comes instead, as when the hub took a
    // registration it had to refuse: a broken rule fails the test then, not after
    // the whole wait.
    bool waitRefused(int waitMs = kDefaultWaitMs);

    static std::vector<unsigned char> frame(const common::ModulePacket& packet);

private:
    // Reads once; false when the wait ended or the connection closed.
    bool readSome(int waitMs);

    int m_socket = -1;
    bool m_peerClosed = false;
    common::hubframe::FrameReceiver m_receiver;
};

} // namespace testsupport
