#pragma once

#include "link/channel/tcpipclient.h"
#include "link/channel/vpncontrol.h"
#include "link/shell/engine/ports/channelthread.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vorlink {

// The waits of the channel thread; tests shorten them.
struct ChannelTiming {
    std::chrono::milliseconds second{1000};
    std::chrono::milliseconds idlePass{50};
    std::chrono::milliseconds connectTimeout{CTcpIpClient::kConnectTimeout};
};

// The worker thread that holds the one channel to the switching centre, over TCP
// (with a backup address, optionally over dial-up) or over the serial line
// adapter. It knows nothing of telegrams: what it receives, what it wrote and
// every change of state go to the bound ChannelEvents by synchronised calls on
// the UI thread. Configuration reaches the thread as a snapshot under a lock and
// takes effect at the start of its next cycle.
class CTlgClient final : public ChannelThread {
public:
    using VpnFactory = std::function<std::unique_ptr<VpnControl>()>;
    using Timing = ChannelTiming;

    static constexpr qsizetype kPieceBytes = 1024;
    static constexpr int kKeepAlivePassesPerUnit = 20;

    // The serial line adapter's tag in the link name: a short type name and ": ".
    static inline const QString kAdapterTag = QStringLiteral("MTK2: ");

    explicit CTlgClient(VpnFactory vpnFactory = {}, Timing timing = {});
    ~CTlgClient() override;
    CTlgClient(const CTlgClient&) = delete;
    CTlgClient& operator=(const CTlgClient&) = delete;

    // ChannelThread
    void SetEvents(ChannelEvents* events) override;
    void SetVpn(bool use, const QString& name, const QString& login, const QString& password, bool noDisturb) override;
    void SetTcp(const QString& host, int port, const QString& host2, int port2) override;
    void SetSerial(const QString& port, int baud, int adapterVariant) override;
    void SetVpnOnline(bool online) override;
    void Resume() override;
    void Terminate() override;
    bool IsConnected() const override;
    QString LinkName() const override;
    void ClearSendBuffer() override;
    void Send(const QByteArray& text) override;
    QString GetStatusText() const override;
    void CountIdleSecond() override;
    int GetKeepAliveSeconds() const override;
    bool HasDataToSend() const override;
    QByteArray SendBufferHead(qsizetype count) const override;

    // The program-wide retry counter of dial and connect attempts.
    static int RetryCounter();
    static void ResetRetryCounter();
    int Countdown() const { return m_countdown; }

private:
    struct Config {
        bool tcp = true;
        QString host;
        int port = 0;
        QString host2;
        int port2 = 0;
        bool vpnUse = false;
        QString vpnName, vpnLogin, vpnPassword;
        bool vpnOnline = false;
        bool noDisturb = false;
        std::shared_ptr<VpnControl> vpn;
        QString comPort;
        int lineBaud = 50;
    };

    void Execute();
    void RunTcp();
    bool ExchangeTcp(const Config& config);
    void dropLink(const Config& config, const QString& text, bool hangUp = false);
    void RunCom();
    Config snapshot() const;
    void startThread();
    bool stopping() const { return m_terminated || m_reSetUp; }
    // Sleeps up to the wait; false when cut short by a stop or a new set-up.
    bool pause(std::chrono::milliseconds wait);
    void report(const QString& text);
    bool callUi(const std::function<void(ChannelEvents&)>& call);
    bool takeSendPiece(QByteArray& piece);

    const VpnFactory m_vpnFactory;
    const Timing m_timing;

    // UI thread only.
    ChannelEvents* m_events = nullptr;

    mutable std::mutex m_configLock;
    Config m_config;

    mutable std::recursive_mutex m_sendLock;
    QByteArray m_sendBuffer;

    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_reSetUp{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_threadDone{false};
    std::atomic<int> m_countdown{0};
    std::atomic<int> m_keepAlivePasses{0};
    std::atomic<int> m_silentSeconds{0};
    std::atomic<int> m_lineFlags{0};

    // Channel thread only.
    CTcpIpClient m_tcp;
    int m_lastStatus = 0;
    QString m_statusText;
    mutable std::mutex m_statusLock;

    std::thread m_thread;
};

} // namespace vorlink
