#include "link/channel/prfclient.h"

#include "link/channel/adapterio.h"
#include "link/channel/comport.h"

#include <array>
#include <chrono>
#include <thread>

namespace vorlink {
namespace {

using std::chrono::milliseconds;

constexpr unsigned char kCodeLimit = 0x20; // 0x20 itself is a tape code
constexpr unsigned char kCreditMask = 0x60;
constexpr unsigned char kCreditTag = 0x20;
constexpr unsigned char kCreditValue = 0x1F;
constexpr unsigned char kEndOfTapeMask = 0x1F;
constexpr unsigned char kEndOfTape = 0x10;
constexpr char kReadTape = 'Q';
constexpr char kStopTape = 'P';
constexpr char kSpeedBase = 0x60;
constexpr int kSpeedCount = 3;
constexpr int kStartCredit = 4;
constexpr milliseconds kIdleRead{10};

} // namespace

CPrfClient::CPrfClient(Timing timing, PortResolver portResolver)
    : DeviceWorker(std::move(portResolver))
    , m_timing(timing)
{
}

CPrfClient::~CPrfClient()
{
    endThread();
}

char CPrfClient::SpeedByte(int speedIndex)
{
    const int index = speedIndex >= 0 && speedIndex < kSpeedCount ? speedIndex : 0;
    return char(kSpeedBase | ((index + 1) & 3));
}

void CPrfClient::SetPort(const QString& port, int speedIndex, int mode, bool noBlock)
{
    {
        std::lock_guard lock(m_configLock);
        m_config = Config{port, speedIndex, mode, noBlock};
    }
    if (noBlock)
        ReleasePortWhenIdle();
    else
        HoldPort();
    m_reSetUp = true;
    startCountdown(1, m_timing.second);
    startThread();
}

void CPrfClient::Disable()
{
    {
        std::lock_guard lock(m_configLock);
        m_config.mode = -1;
    }
    m_reSetUp = true;
    wakeUp();
}

void CPrfClient::SetNoBlock(bool on)
{
    {
        std::lock_guard lock(m_configLock);
        m_config.noBlock = on;
    }
    if (on)
        ReleasePortWhenIdle();
    else if (!IsActive())
        HoldPort();
}

void CPrfClient::HoldPort()
{
    m_releaseArmed = false;
}

void CPrfClient::ReleasePortWhenIdle()
{
    if (!snapshot().noBlock)
        return;
    m_idlePasses = kIdlePasses;
    m_releaseArmed = true;
}

bool CPrfClient::Send(const QByteArray& text)
{
    {
        std::lock_guard lock(m_punchLock);
        m_sendBuffer += text;
    }
    m_portWake.signal();
    return true;
}

qsizetype CPrfClient::SendBufferLength() const
{
    std::lock_guard lock(m_punchLock);
    return m_sendBuffer.size();
}

void CPrfClient::ClearSendBuffer()
{
    std::lock_guard lock(m_punchLock);
    m_sendBuffer.clear();
    // What was dropped may have been cut on the line mid-way (a broken line, a
    // stalled adapter): the receiver's register is unknown, so the next text
    // starts with its shift.
    m_encodeRegister = kMtk2Unknown;
}

void CPrfClient::StartReading()
{
    {
        std::lock_guard lock(m_punchLock);
        m_readingRequest = kStartReading;
    }
    m_portWake.signal();
}

void CPrfClient::StopReading()
{
    {
        std::lock_guard lock(m_punchLock);
        m_readingRequest = kStopReading;
    }
    m_portWake.signal();
}

void CPrfClient::Resume()
{
    // A thread never set up stays suspended.
    if (snapshot().mode != 0)
        startThread();
}

QString CPrfClient::LinkName() const
{
    const Config config = snapshot();
    return config.mode == 1 ? kAdapterTag + config.port : QString();
}

CPrfClient::Config CPrfClient::snapshot() const
{
    std::lock_guard lock(m_configLock);
    return m_config;
}

void CPrfClient::report(const QString& text)
{
    {
        std::lock_guard lock(m_statusLock);
        m_statusText = text;
    }
    callUi([](PerforatorEvents& events) { events.OnPerforatorStatus(); });
}

bool CPrfClient::idleReleaseWaiting()
{
    if (!m_releaseArmed)
        return false;
    std::lock_guard lock(m_punchLock);
    return m_sendBuffer.isEmpty();
}

void CPrfClient::Execute()
{
    clearCountdown();
    while (!m_terminated) {
        if (countdownRunning()) {
            waitCountdown();
            continue;
        }
        if (idleReleaseWaiting()) {
            // The port stays released until text is queued or the port is held.
            std::unique_lock lock(m_wakeLock);
            m_wake.wait_for(lock, m_timing.idlePass, [this] { return stopping(); });
            ++m_releasedWaits;
            continue;
        }
        m_reSetUp = false;
        const Config config = snapshot();
        if (config.mode != 1) {
            // No perforator to drive: nothing to do until a new set-up or a stop.
            std::unique_lock lock(m_wakeLock);
            m_wake.wait(lock, [this] { return stopping(); });
            continue;
        }
        RunPort(config);
    }
}

bool CPrfClient::takeAdapterBytes(const QByteArray& bytes, QByteArray& codes)
{
    bool messages = false;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= kCodeLimit) {
            codes += c;
            continue;
        }
        messages = true;
        if ((b & kCreditMask) == kCreditTag)
            m_credit = b & kCreditValue;
        else if ((b & kEndOfTapeMask) == kEndOfTape)
            callUi([](PerforatorEvents& events) { events.OnPerforatorEndOfTape(); });
    }
    return messages;
}

void CPrfClient::RunPort(const Config& config)
{
    m_activity = 0;
    COM_Port port;
    if (!port.Open(m_portResolver(config.port), platform::SerialLine{kSpeed, 8, 0, 0}, kReadTimeoutMs)) {
        startCountdown(config.noBlock ? kOpenFailedWaitNoBlock : kOpenFailedWait, m_timing.second);
        report(LinkName() + QStringLiteral(" ОШИБКА ОТКРЫТИЯ. ") + port.OpenFailure() + u'.');
        return;
    }
    port.Escape(COM_Port::kClearBreak);
    port.SetWake(&m_portWake);
    m_open = true;
    // The idle seconds count from the opening.
    if (m_releaseArmed)
        m_idlePasses = kIdlePasses;
    {
        std::lock_guard lock(m_statusLock);
        m_statusText = LinkName() + QStringLiteral(" ПОРТ ОТКРЫТ");
    }
    pause(m_timing.second);
    callUi([](PerforatorEvents& events) { events.OnPerforatorStatus(); });

    const char speed = SpeedByte(config.speedIndex);
    m_credit = kStartCredit;
    // A byte the port does not take ends the pass as a failed read does.
    bool failed = port.Write(&speed, 1) != 1;
    std::array<char, kReadPiece> buffer{};
    while (!failed && !stopping()) {
        // The idle release counts short passes.
        port.SetReadTimeout(m_releaseArmed ? kReadTimeoutMs : kIdleReadTimeoutMs);
        const auto readFrom = std::chrono::steady_clock::now();
        int got = port.Read(buffer.data(), kReadPiece);
        // The rest of what the adapter sends comes within the short wait.
        port.SetReadTimeout(kReadTimeoutMs);
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0) {
            // A read that came back at once with nothing (a wake, a hung-up line)
            // is not repeated at once; one that waited its time needs no more.
            if (std::chrono::steady_clock::now() - readFrom < kIdleRead)
                std::this_thread::sleep_for(kIdleRead);
        } else {
            // Active before the report, so its handler sees the adapter's answer.
            if (m_activity.exchange(1) == 0)
                report(LinkName() + QStringLiteral(" АКТИВЕН "));
            const AdapterInput input
                = readAdapterInput(port, buffer, got, m_decodeRegister,
                                   [this](const QByteArray& bytes, QByteArray& codes) { return takeAdapterBytes(bytes, codes); });
            if (!input.text.isEmpty())
                callUi([&input](PerforatorEvents& events) { events.OnPerforatorReceive(input.text); });
            if (input.failed || (input.messages && port.Write(&speed, 1) != 1)) {
                failed = true;
                break;
            }
        }

        QByteArray sent;
        {
            std::lock_guard lock(m_punchLock);
            if (m_readingRequest != kNoRequest) {
                const char request = m_readingRequest == kStartReading ? kReadTape : kStopTape;
                // Not taken: asked again on the next pass.
                if (port.Write(&request, 1) == 1)
                    m_readingRequest = kNoRequest;
            }
            if (!m_sendBuffer.isEmpty() && m_credit > 0) {
                sent = punchUnderCredit(port, m_sendBuffer, m_credit, kMaxCodesPerCredit, m_encodeRegister);
                m_credit = 0;
            }
        }
        if (!sent.isEmpty())
            callUi([&sent](PerforatorEvents& events) { events.OnPerforatorSent(sent); });

        if (idleReleaseWaiting()) {
            if (m_idlePasses <= 0)
                break;
            --m_idlePasses;
            std::this_thread::sleep_for(m_timing.idlePass);
        }
    }
    if (!failed) {
        port.Escape(COM_Port::kSetBreak);
        pause(m_timing.second);
    }
    m_activity = 0;
    port.Close();
    m_open = false;
    report(QStringLiteral(" ") + kAdapterTag + QStringLiteral("ПОРТ ЗАКРЫТ "));
}

} // namespace vorlink
