#pragma once

#include "workstation/core/hub/tcpippacketserver.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace workstation {

// The hub thread: polls the slots and hands every connect, disconnect and
// complete packet to the UI thread with a blocking call, so everything that
// handles packets runs on the UI thread, one event at a time.
class CPacketServer {
public:
    using Event = std::function<void(CTcpIpPacketClient&)>;
    // Runs the function on the UI thread and waits; false when it did not run.
    using Synchronise = std::function<bool(const std::function<void()>&)>;

    // Pause after a pass with activity, so a burst is handled in few passes.
    static constexpr int kActivePauseMs = 10;
    // Wait of an idle pass; traffic ends it at once, so it only bounds how long
    // a stop request waits.
    static constexpr int kIdleWaitMicroseconds = 20000;

    // Without a synchroniser the platform's UI-thread call is used.
    explicit CPacketServer(Synchronise synchronise = {});
    ~CPacketServer(); // stops and joins the thread
    CPacketServer(const CPacketServer&) = delete;
    CPacketServer& operator=(const CPacketServer&) = delete;

    void setOnReceive(Event event) { m_onReceive = std::move(event); }
    void setOnConnect(Event event) { m_onConnect = std::move(event); }
    void setOnDisconnect(Event event) { m_onDisconnect = std::move(event); }
    // Handed to the UI thread about once a second while the hub runs.
    void setOnTick(std::function<void()> tick) { m_onTick = std::move(tick); }
    static constexpr int kTickMs = 1000;

    // Builds the slots and listens; the thread runs only when listening succeeded.
    bool Start(int slotCount, int port, std::uint32_t address = INADDR_ANY);
    // Tells the thread to stop and waits for it. Safe on the UI thread: events the
    // thread is handing over meanwhile are still served. Not from inside one of
    // its own events, which the thread is waiting for.
    void Stop();

    bool isRunning() const { return m_thread.joinable(); }
    int port() const { return m_server ? m_server->localPort() : 0; }
    CTcpIpPacketServer* server() { return m_server.get(); }
    // The slot whose event is being reported.
    CTcpIpPacketClient* currentSlot() const { return m_current; }

private:
    void Execute();
    void report(const Event& event, CTcpIpPacketClient& slot);
    void pause();

    Synchronise m_synchronise;
    Event m_onReceive;
    Event m_onConnect;
    Event m_onDisconnect;
    std::function<void()> m_onTick;
    std::unique_ptr<CTcpIpPacketServer> m_server;
    std::vector<unsigned char> m_reportedState;
    CTcpIpPacketClient* m_current = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_pauseLock;
    std::condition_variable m_wake;
};

} // namespace workstation
