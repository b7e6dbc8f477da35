#include "link/channel/prfclient.h"

#include "link/channel/comport.h"
#include "platform/uithread.h"

#include <QEventLoop>

#include <array>
#include <utility>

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
    : m_timing(timing)
    , m_portResolver(portResolver ? std::move(portResolver)
                                  : PortResolver([](const QString& name) { return resolveComPort(name, {}); }))
{
}

CPrfClient::~CPrfClient()
{
    *m_events = nullptr;
    Terminate();
    // The thread may wait in a synchronised call; serving the UI queue lets it end.
    platform::joinServingUiQueue(m_thread, m_threadDone);
}

char CPrfClient::SpeedByte(int speedIndex)
{
    const int index = speedIndex >= 0 && speedIndex < kSpeedCount ? speedIndex : 0;
    return char(kSpeedBase | ((index + 1) & 3));
}

void CPrfClient::SetEvents(PerforatorEvents* events)
{
    *m_events = events;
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
    m_countdown = 1;
    startThread();
}

void CPrfClient::Disable()
{
    {
        std::lock_guard lock(m_configLock);
        m_config.mode = -1;
    }
    m_reSetUp = true;
    m_wake.notify_all();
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
    std::lock_guard lock(m_punchLock);
    m_sendBuffer += text;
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
}

void CPrfClient::StartReading()
{
    std::lock_guard lock(m_punchLock);
    m_readingRequest = kStartReading;
}

void CPrfClient::StopReading()
{
    std::lock_guard lock(m_punchLock);
    m_readingRequest = kStopReading;
}

QString CPrfClient::GetStatusText() const
{
    std::lock_guard lock(m_statusLock);
    const int countdown = m_countdown;
    if (countdown == 0)
        return m_statusText;
    return m_statusText + QStringLiteral(" ОЖИДАНИЕ ") + QString::number(countdown) + QStringLiteral(" сек");
}

void CPrfClient::Resume()
{
    // A thread never set up stays suspended.
    if (snapshot().mode != 0)
        startThread();
}

void CPrfClient::Terminate()
{
    m_terminated = true;
    std::lock_guard lock(m_wakeLock);
    m_wake.notify_all();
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

void CPrfClient::startThread()
{
    m_wake.notify_all();
    if (m_thread.joinable() || m_terminated)
        return;
    m_thread = std::thread([this] {
        Execute();
        m_threadDone = true;
    });
}

bool CPrfClient::pause(milliseconds wait)
{
    std::unique_lock lock(m_wakeLock);
    return !m_wake.wait_for(lock, wait, [this] { return stopping(); });
}

void CPrfClient::callUi(const std::function<void(PerforatorEvents&)>& call)
{
    const bool served = platform::runInUiThread([this, &call] {
        if (*m_events)
            call(**m_events);
    });
    // A refused call means the program is stopping.
    if (!served)
        m_terminated = true;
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
    m_countdown = 0;
    while (!m_terminated) {
        if (m_countdown != 0) {
            if (stopping())
                m_countdown = 0;
            else if (pause(m_timing.second))
                m_countdown = m_countdown - 1;
            continue;
        }
        if (idleReleaseWaiting()) {
            // The port stays released until text is queued or the port is held.
            std::unique_lock lock(m_wakeLock);
            m_wake.wait_for(lock, m_timing.idlePass, [this] { return stopping(); });
            continue;
        }
        m_reSetUp = false;
        const Config config = snapshot();
        if (config.mode != 1) {
            pause(m_timing.second);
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
    if (!port.Open(m_portResolver(config.port), kSpeed, 8, 0, 0, kReadTimeoutMs)) {
        m_countdown = config.noBlock ? kOpenFailedWaitNoBlock : kOpenFailedWait;
        report(LinkName() + QStringLiteral(" ОШИБКА ОТКРЫТИЯ."));
        return;
    }
    port.Escape(COM_Port::kClearBreak);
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
    port.Write(&speed, 1);
    std::array<char, kReadPiece> buffer{};
    bool failed = false;
    while (!stopping()) {
        int got = port.Read(buffer.data(), kReadPiece);
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0) {
            std::this_thread::sleep_for(kIdleRead);
        } else {
            // Active before the report, so its handler sees the adapter's answer.
            if (m_activity.exchange(1) == 0)
                report(LinkName() + QStringLiteral(" АКТИВЕН "));
            bool messages = false;
            QByteArray received;
            while (got > 0) {
                QByteArray codes;
                messages |= takeAdapterBytes(QByteArray(buffer.data(), got), codes);
                received += DecodeMtk2(codes, m_decodeRegister);
                got = port.Read(buffer.data(), kReadPiece);
            }
            if (!received.isEmpty())
                callUi([&received](PerforatorEvents& events) { events.OnPerforatorReceive(received); });
            if (messages)
                port.Write(&speed, 1);
            if (got < 0) {
                failed = true;
                break;
            }
        }

        QByteArray sent;
        {
            std::lock_guard lock(m_punchLock);
            if (m_readingRequest != kNoRequest) {
                const char request = m_readingRequest == kStartReading ? kReadTape : kStopTape;
                port.Write(&request, 1);
                m_readingRequest = kNoRequest;
            }
            if (!m_sendBuffer.isEmpty() && m_credit > 0) {
                // What does not fit the codes of one credit stays at the front.
                std::array<unsigned char, kMaxCodesPerCredit> codes{};
                qsizetype consumed = 0;
                const int count = EncodeMtk2(codes, m_sendBuffer.left(m_credit), m_encodeRegister, &consumed);
                sent = m_sendBuffer.left(consumed);
                m_sendBuffer.remove(0, consumed);
                port.Write(reinterpret_cast<const char*>(codes.data()), count);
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
