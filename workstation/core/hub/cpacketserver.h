#pragma once

#include "workstation/core/hub/tcpippacketserver.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace workstation {

// The hub thread: waits on the slots, and reports every accept, connect,
// disconnect and complete packet to its handlers on this thread itself, so the
// hub goes on whatever the UI thread is doing. The handlers hand the UI's part on
// without waiting for it.
class CPacketServer {
public:
    using Clock = std::chrono::steady_clock;
    using Event = std::function<void(CTcpIpPacketClient&)>;

    // After a pass with activity the next wait is at most this long; an idle
    // thread waits until a socket or its timer needs it.
    static constexpr int kLongestActiveWaitMs = 10;
    // A connection has at most this many of its packets handled in one pass; the
    // rest wait for the next pass, which comes at once. A peer flooding the hub
    // then holds the others' packets up by a few of its own, not a buffer's worth.
    static constexpr int kPacketsPerPass = 16;
    // A connection that has not registered may only register: a couple a pass, so
    // many such connections flooding the hub still leave a pass short.
    static constexpr int kUnregisteredPacketsPerPass = 2;

    CPacketServer();
    ~CPacketServer(); // stops and joins the thread
    CPacketServer(const CPacketServer&) = delete;
    CPacketServer& operator=(const CPacketServer&) = delete;

    void setOnAccept(CTcpIpPacketServer::AcceptFilter filter) { m_onAccept = std::move(filter); }
    void setOnReceive(Event event) { m_onReceive = std::move(event); }
    void setOnConnect(Event event) { m_onConnect = std::move(event); }
    void setOnDisconnect(Event event) { m_onDisconnect = std::move(event); }
    // Asked before each packet of a registered connection: while it says no (the
    // window's hand-off holds that connection's share), the rest stays unread in the
    // socket, so TCP slows the peer instead of the hub dropping its packets, and the
    // other connections are read on; Wake() when it may say yes. Connections that
    // have not registered are read as before: they may only register.
    void setMayTake(std::function<bool(CTcpIpPacketClient&)> mayTake) { m_mayTake = std::move(mayTake); }
    // `due` runs on the hub thread once the moment `next` names has come; `next`
    // is asked after every pass (Clock::time_point::max(): nothing to wait for).
    void setTimer(std::function<Clock::time_point()> next, std::function<void(Clock::time_point)> due)
    {
        m_nextTimer = std::move(next);
        m_onTimer = std::move(due);
    }

    // Builds the slots and listens; the thread runs only when listening succeeded.
    bool Start(int slotCount, int port, std::uint32_t address = INADDR_ANY);
    // Tells the thread to stop and waits for it (never from one of its handlers).
    void Stop();

    // Ends the thread's wait at once, so that it asks its timer again; from any thread.
    void Wake();

    bool isRunning() const { return m_thread.joinable(); }
    int port() const { return m_server ? m_server->localPort() : 0; }
    CTcpIpPacketServer* server() { return m_server.get(); }

private:
    void Execute();
    // Marks the slot when it may hold more complete packets than were handled;
    // true when it was left unread because no more could be taken.
    bool reportSlot(int index);
    int waitMicroseconds(bool active) const;

    CTcpIpPacketServer::AcceptFilter m_onAccept;
    Event m_onReceive;
    Event m_onConnect;
    Event m_onDisconnect;
    std::function<bool(CTcpIpPacketClient&)> m_mayTake;
    std::function<Clock::time_point()> m_nextTimer;
    std::function<void(Clock::time_point)> m_onTimer;
    std::unique_ptr<CTcpIpPacketServer> m_server;
    std::vector<unsigned char> m_reportedState;
    std::vector<unsigned char> m_held; // left unread: the hand-off had no room
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_wakeHandle = -1; // an eventfd
};

} // namespace workstation
