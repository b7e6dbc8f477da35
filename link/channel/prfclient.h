#pragma once

#include "link/channel/cmutex.h"
#include "link/channel/mtk2.h"
#include "link/shell/engine/ports/perforatorthread.h"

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
class CPrfClient final : public PerforatorThread {
public:
    using Timing = PerforatorTiming;
    using PortResolver = std::function<QString(const QString&)>;

    static inline const QString kAdapterTag = QStringLiteral("PRF: ");
    static constexpr int kSpeed = 9600;
    static constexpr int kReadTimeoutMs = 10;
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

    void SetEvents(PerforatorEvents* events) override;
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
    QString GetStatusText() const override;
    void Resume() override;
    void Terminate() override;
    QString LinkName() const override;
    int Countdown() const { return m_countdown; }

private:
    struct Config {
        QString port;
        int speedIndex = 0;
        int mode = 0;
        bool noBlock = false;
    };
    enum ReadingRequest { kNoRequest = 0, kStartReading = 1, kStopReading = 2 };

    void Execute();
    void RunPort(const Config& config);
    // The adapter's bytes of one batch; true when it held adapter messages.
    bool takeAdapterBytes(const QByteArray& bytes, QByteArray& codes);
    Config snapshot() const;
    void startThread();
    bool stopping() const { return m_terminated || m_reSetUp; }
    bool pause(std::chrono::milliseconds wait);
    bool idleReleaseWaiting();
    void report(const QString& text);
    void callUi(const std::function<void(PerforatorEvents&)>& call);

    const Timing m_timing;
    const PortResolver m_portResolver;
    std::shared_ptr<PerforatorEvents*> m_events = std::make_shared<PerforatorEvents*>(nullptr);

    mutable std::mutex m_configLock;
    Config m_config;

    mutable CMutex m_punchLock;
    QByteArray m_sendBuffer;
    int m_readingRequest = kNoRequest;

    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_reSetUp{false};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_releaseArmed{false};
    std::atomic<int> m_idlePasses{0};
    std::atomic<int> m_activity{0};
    std::atomic<int> m_countdown{0};
    std::atomic<bool> m_threadDone{false};

    // Perforator thread only.
    int m_credit = 0;
    bool m_endOfTape = false;
    // Kept for the whole run, apart from the channel's.
    unsigned char m_decodeRegister = kMtk2Latin;
    unsigned char m_encodeRegister = kMtk2Latin;

    QString m_statusText;
    mutable std::mutex m_statusLock;
    std::thread m_thread;
};

} // namespace vorlink
