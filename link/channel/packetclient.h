#pragma once

#include "common/hubtrust/hubtrust.h"
#include "link/channel/tcpipclient.h"
#include "link/core/ports/hubclientthread.h"
#include "platform/wakesignal.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace vorlink {

// The waits of the hub client; tests may shorten them.
struct HubClientTiming {
    std::chrono::milliseconds connectRetry{200};
    // After a connection ended, the next try waits: first this long, and while
    // the hub keeps closing before it answers (the id is held by another link
    // program, or the peer is no hub) twice as long each time up to the
    // longest. Two link programs on one hub never dial in a tight loop.
    std::chrono::milliseconds retryFirst{1000};
    std::chrono::milliseconds retryLongest{30000};
    // Posts, stops and the hub's bytes wake the thread at once; this wait only
    // bounds an idle pass, so a long one keeps an idle client off the CPU.
    std::chrono::milliseconds idleWait{30000};
    std::chrono::milliseconds connectTimeout{CTcpIpClient::kConnectTimeout};
    // How long a hub on this machine may take to accept before it is refused as
    // nobody's (until it accepts, no process holds its end of the connection).
    std::chrono::milliseconds hubAcceptWait{common::kHubAcceptWait};
};

// The worker thread that keeps the link program's connection to the
// workstation's module hub: it connects (again while the hub is away, or while
// another account's program listens on the hub's port), sends one
// queued packet per pass and hands every received packet to the bound HubEvents
// by a synchronised call on the UI thread. A refused call (the program is
// stopping) ends the thread.
class CPacketClient final : public HubClientThread {
public:
    using Timing = HubClientTiming;

    static constexpr int kQueueLength = 32;
    static constexpr int kReceiveBufferSize = 4096;
    static constexpr int kOutgoingPacketSize = 2048;
    static constexpr int kFrameBufferSize = 4096;
    // The longest packet that decodes: the hub's codec takes its capacity less 3.
    static constexpr int kMaxReceivedPacket = 2046;
    // The command word ends here; anything shorter carries no command.
    static constexpr int kMinPacketLength = 12;

    explicit CPacketClient(Timing timing = {});
    ~CPacketClient() override;
    CPacketClient(const CPacketClient&) = delete;
    CPacketClient& operator=(const CPacketClient&) = delete;

    // HubClientThread
    void SetEvents(HubEvents* events) override { m_events = events; }
    void SetRegistration(const QByteArray& packet) override { m_registration = packet; }
    void Start(const QString& host, int port) override;
    [[nodiscard]] bool Post(const QByteArray& packet) override;
    bool IsConnected() const override { return m_connected; }
    void Stop() override;

private:
    void Execute(QString host, int port);
    // A synchronised call of a handler; false when the UI refused it.
    bool report(void (HubEvents::*handler)());
    bool reportPacket(const QByteArray& packet);
    // Waits until the socket (when given) is readable, a post or stop wakes the
    // thread, or the time runs out; true when the socket is readable.
    bool waitFor(int socket, std::chrono::milliseconds wait);
    void wake();
    [[nodiscard]] bool sendOne(CTcpIpClient& client);
    // Frames and sends one packet; a failed send drops the connection.
    static void send(CTcpIpClient& client, const QByteArray& packet);

    Timing m_timing;
    HubEvents* m_events = nullptr; // touched on the UI thread only
    QByteArray m_registration;     // set before the thread starts
    mutable std::mutex m_queueLock;
    std::deque<QByteArray> m_queue;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_threadDone{true};
    platform::WakeSignal m_wake;
    std::thread m_thread;
};

} // namespace vorlink
