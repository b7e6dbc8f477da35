#pragma once

#include "link/channel/cmutex.h"
#include "link/channel/deviceworker.h"
#include "link/channel/mtk2.h"
#include "link/core/ports/perforatorthread.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>

namespace vorlink {

// The waits of the tape station thread; tests shorten them.
struct PerforatorTiming {
    std::chrono::milliseconds second{1000};
    std::chrono::milliseconds idlePass{100};
};

// The worker thread of the tape station: a tape adapter on a serial port that
// punches queued text under the adapter's credit and reads tape on request. In
// NoBlock mode it gives the port up when idle and opens it again when text is
// queued. Results reach the bound PerforatorEvents by synchronised calls on the
// UI thread; settings are taken as a snapshot under a lock at each set-up.
class CPrfClient final : public PerforatorThread, public DeviceWorker<PerforatorEvents> {
public:
    using Timing = PerforatorTiming;

    static inline const QString kAdapterTag = QStringLiteral("PRF: ");
    static constexpr int kSpeed = 9600;
    static constexpr int kReadTimeoutMs = 10;
    // An idle port is read this rarely: queued text, a reading request and a stop
    // wake the read at once, and the adapter's bytes end it.
    static constexpr int kIdleReadTimeoutMs = 10000;
    static constexpr int kReadPiece = 63;
    static constexpr int kMaxCodesPerCredit = 64;
    static constexpr int kIdlePasses = 50;
    static constexpr int kOpenFailedWait = 30;
    static constexpr int kOpenFailedWaitNoBlock = 10;

    explicit CPrfClient(Timing timing = {}, PortResolver portResolver = {});
    ~CPrfClient() override;
    CPrfClient(const CPrfClient&) = delete;
    CPrfClient& operator=(const CPrfClient&) = delete;

    // The adapter's speed byte of a speed index; an index outside 0..2 is the first.
    static char SpeedByte(int speedIndex);

    void SetEvents(PerforatorEvents* events) override { bindEvents(events); }
    void SetPort(const QString& port, int speedIndex, int mode, bool noBlock) override;
    void Disable() override;
    void SetNoBlock(bool on) override;
    void HoldPort() override;
    void ReleasePortWhenIdle() override;
    bool Send(const QByteArray& text) override;
    void ClearSendBuffer() override;
    qsizetype SendBufferLength() const override;
    void StartReading() override;
    void StopReading() override;
    bool IsOpen() const override { return m_open; }
    bool IsActive() const override { return m_activity > 0; }
    // Waits the thread has made with the port given up: a released port shows
    // that nothing was taken over them.
    int ReleasedWaits() const { return m_releasedWaits; }
    QString GetStatusText() const override { return statusWithCountdown(); }
    void Resume() override;
    void Terminate() override { terminate(); }
    QString LinkName() const override;

private:
    struct Config {
        QString port;
        int speedIndex = 0;
        int mode = 0;
        bool noBlock = false;
    };
    enum ReadingRequest { kNoRequest = 0, kStartReading = 1, kStopReading = 2 };

    void Execute() override;
    void RunPort(const Config& config);
    // The adapter's bytes of one batch; true when it held adapter messages.
    bool takeAdapterBytes(const QByteArray& bytes, QByteArray& codes);
    Config snapshot() const;
    bool idleReleaseWaiting();
    void report(const QString& text);

    const Timing m_timing;

    mutable std::mutex m_configLock;
    Config m_config;

    mutable CMutex m_punchLock;
    QByteArray m_sendBuffer;
    int m_readingRequest = kNoRequest;

    std::atomic<bool> m_open{false};
    std::atomic<bool> m_releaseArmed{false};
    std::atomic<int> m_idlePasses{0};
    std::atomic<int> m_releasedWaits{0};
    std::atomic<int> m_activity{0};

    // Perforator thread only.
    int m_credit = 0;
    // Kept for the whole run, apart from the channel's.
    unsigned char m_decodeRegister = kMtk2Latin;
    // Under m_punchLock: a cleared send buffer makes it unknown.
    unsigned char m_encodeRegister = kMtk2Latin;
};

} // namespace vorlink
