#pragma once

#include "link/channel/cmutex.h"
#include "link/channel/deviceworker.h"
#include "link/channel/mtk2.h"
#include "link/channel/tcpipclient.h"
#include "link/channel/vpncontrol.h"
#include "link/core/ports/channelthread.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vorlink {

// The waits of the channel thread; tests shorten them.
struct ChannelTiming {
    std::chrono::milliseconds second{1000};
    // The centre's urgent keep-alive byte counts in these.
    std::chrono::milliseconds keepAliveUnit{1000};
    std::chrono::milliseconds connectTimeout{CTcpIpClient::kConnectTimeout};
};

// The worker thread that holds the one channel to the switching centre, over TCP
// (with a backup address, optionally over dial-up) or over the serial line
// adapter. It knows nothing of telegrams: what it receives, what it wrote and
// every change of state go to the bound ChannelEvents by synchronised calls on
// the UI thread. Configuration reaches the thread as a snapshot under a lock and
// takes effect at the start of its next cycle.
class CTlgClient final : public ChannelThread, public DeviceWorker<ChannelEvents> {
public:
    using VpnFactory = std::function<std::unique_ptr<VpnControl>()>;
    using Timing = ChannelTiming;

    static constexpr qsizetype kPieceBytes = 1024;

    // The serial line adapter's tag in the link name: a short type name and ": ".
    static inline const QString kAdapterTag = QStringLiteral("MTK2: ");

    static constexpr int kSerialSpeed = 9600;
    static constexpr int kSerialReadTimeoutMs = 10;
    static constexpr int kSerialPiece = 64;
    static constexpr int kMaxCodesPerCredit = 16;
    static constexpr int kAdapterSilenceLimit = 30;

    explicit CTlgClient(VpnFactory vpnFactory = {}, Timing timing = {}, PortResolver portResolver = {});
    ~CTlgClient() override;
    CTlgClient(const CTlgClient&) = delete;
    CTlgClient& operator=(const CTlgClient&) = delete;

    // ChannelThread
    void SetEvents(ChannelEvents* events) override { bindEvents(events); }
    void SetVpn(bool use, const QString& name, const QString& login, const QString& password, bool noDisturb) override;
    void SetTcp(const QString& host, int port, const QString& host2, int port2) override;
    void SetSerial(const QString& port, int baud, int adapterVariant) override;
    void SetVpnOnline(bool online) override;
    bool VpnOnline() const override;
    QStringList DialUpEntries() const override;
    void Resume() override;
    void Terminate() override { terminate(); }
    bool IsConnected() const override;
    QString LinkName() const override;
    void ClearSendBuffer() override;
    void Send(const QByteArray& text) override;
    QString GetStatusText() const override { return statusWithCountdown(); }
    void CountIdleSecond() override;
    int GetKeepAliveSeconds() const override;
    bool HasDataToSend() const override;
    QByteArray SendBufferHead(qsizetype count) const override;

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

    void Execute() override;
    void RunTcp();
    bool ExchangeTcp(const Config& config);
    // Sleeps until the centre sends, text is queued, a stop or a new set-up
    // comes, or the keep-alive runs out.
    void waitForCentre(const Config& config);
    void dropLink(const Config& config, const QString& text, bool hangUp = false);
    void RunCom();
    // The adapter's bytes of one batch; true when it held adapter messages.
    bool takeAdapterBytes(const QByteArray& bytes, QByteArray& codes);
    Config snapshot() const;
    void report(const QString& text);
    bool takeSendPiece(QByteArray& piece);

    const VpnFactory m_vpnFactory;
    const Timing m_timing;

    mutable std::mutex m_configLock;
    Config m_config;

    mutable CMutex m_sendLock;
    QByteArray m_sendBuffer;

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_tcpMode{true};
    std::atomic<bool> m_comOpen{false};
    // When the centre's keep-alive runs out (steady clock ticks; 0: off).
    std::atomic<std::int64_t> m_keepAliveDeadline{0};
    std::atomic<int> m_silentSeconds{0};
    std::atomic<int> m_lineFlags{0};

    // Channel thread only.
    CTcpIpClient m_tcp;
    int m_lastStatus = 0;
    // Failed dial and connect attempts in a row, lengthening the wait before the next.
    int m_retryCounter = 0;
    int m_credit = 0;
    // Kept for the whole run, as the adapter keeps its own.
    unsigned char m_decodeRegister = kMtk2Latin;
    // Under m_sendLock: a cleared send buffer makes it unknown.
    unsigned char m_encodeRegister = kMtk2Latin;
};

} // namespace vorlink
