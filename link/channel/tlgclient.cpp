/*
 * Runs one channel on its own thread, over TCP, optionally behind a dial-up control, or over a
 * serial adapter handled by RunCom. The setters change m_config under m_configLock and then start
 * or wake the thread, and the thread works from snapshots of that config. Execute waits out any
 * countdown and then runs one pass of the current mode. RunTcp dials, connects and retries, and
 * ExchangeTcp polls, reads, answers urgent keep-alive bytes and sends queued text. Send fills
 * m_sendBuffer under m_sendLock and signals m_portWake, and report passes status text to the UI
 * through callUi.
 */
#include "link/channel/tlgclient.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <utility>

namespace vorlink {
namespace {

using KeepAliveClock = std::chrono::steady_clock;
using std::chrono::milliseconds;
// Without a wake descriptor queued text is looked for this often.
constexpr milliseconds kWakelessWait{50};

// The waits below are counts passed to startCountdown with m_timing.second as the unit, and the
// two cycles are the lengths of the retry counter's rounds.
constexpr int kOtherRasWait = 300;
constexpr int kDialledWait = 5;
constexpr int kDialFailedWait = 60;
constexpr int kDialFailedLongWait = 300;
constexpr int kDialRetryCycle = 3;
constexpr int kConnectRetryCycle = 6;
constexpr int kConnectBaseWait = 10;
constexpr int kConnectBaseWaitVpn = 30;
constexpr int kDropWait = 10;
constexpr int kDropWaitVpn = 60;

// Kinds of the last outcome, kept in m_lastStatus so that the same error reported twice in a row
// is not shown again.
constexpr int kStatusConnected = 0;
constexpr int kStatusOtherRas = 1;
constexpr int kStatusDialError = 2;
constexpr int kStatusConnectError = 11;

} // namespace

// An empty factory is replaced by one that yields NoVpnControl, so m_vpnFactory can always be
// called.
CTlgClient::CTlgClient(VpnFactory vpnFactory, Timing timing, PortResolver portResolver)
    : DeviceWorker(std::move(portResolver))
    , m_vpnFactory(vpnFactory ? std::move(vpnFactory) : VpnFactory([] { return std::make_unique<NoVpnControl>(); }))
    , m_timing(timing)
{
}

CTlgClient::~CTlgClient()
{
    // The thread is stopped before any member it uses is destroyed.
    endThread();
}

void CTlgClient::SetVpn(bool use, const QString& name, const QString& login, const QString& password, bool noDisturb)
{
    std::lock_guard lock(m_configLock);
    // A new control is made only when none exists or the name, login or password differ, so
    // setting the same values again keeps the current dial-up object.
    const bool changed
        = !m_config.vpn || m_config.vpnName != name || m_config.vpnLogin != login || m_config.vpnPassword != password;
    m_config.vpnUse = use;
    if (use) {
        if (changed) {
            m_config.vpn = m_vpnFactory();
            m_config.vpn->SetParams(name, login, password);
        }
        m_config.vpnName = name;
        m_config.vpnLogin = login;
        m_config.vpnPassword = password;
        m_config.noDisturb = noDisturb;
    } else {
        m_config.vpn.reset();
    }
    // Only a TCP channel is asked to set itself up again, because the dial-up matters only there.
    if (m_config.tcp)
        m_reSetUp = true;
    wakeUp();
}

void CTlgClient::SetTcp(const QString& host, int port, const QString& host2, int port2)
{
    {
        std::lock_guard lock(m_configLock);
        m_config.tcp = true;
        m_tcpMode = true;
        m_config.host = host;
        m_config.port = port;
        m_config.host2 = host2;
        m_config.port2 = port2;
    }
    m_reSetUp = true;
    // The countdown is cleared so the new port is tried at once and not after a pending retry
    // wait.
    clearCountdown();
    startThread();
}

void CTlgClient::SetSerial(const QString& port, int baud, int adapterVariant)
{
    (void)adapterVariant; // one adapter kind exists
    {
        std::lock_guard lock(m_configLock);
        m_config.tcp = false;
        m_tcpMode = false;
        m_config.comPort = port;
        m_config.lineBaud = baud;
    }
    m_reSetUp = true;
    clearCountdown();
    startThread();
}

void CTlgClient::SetVpnOnline(bool online)
{
    {
        std::lock_guard lock(m_configLock);
        m_config.vpnOnline = online;
    }
    m_reSetUp = true;
    wakeUp();
}

bool CTlgClient::VpnOnline() const
{
    std::lock_guard lock(m_configLock);
    return m_config.vpnOnline;
}

QStringList CTlgClient::DialUpEntries() const
{
    QStringList entries;
    // A control of its own, so the channel thread's connection is left alone.
    if (m_vpnFactory) {
        if (const std::unique_ptr<VpnControl> vpn = m_vpnFactory())
            vpn->ListEntries(entries);
    }
    return entries;
}

void CTlgClient::Resume()
{
    startThread();
}

bool CTlgClient::IsConnected() const
{
    // A serial link counts as up only while the port is open and no line flag is set, so "^"
    // brings it down until a positive credit comes.
    return m_tcpMode ? m_connected.load() : m_comOpen && m_lineFlags == 0;
}

QString CTlgClient::LinkName() const
{
    const Config config = snapshot();
    if (!config.tcp)
        return kAdapterTag + config.comPort + u':' + QString::number(config.lineBaud);
    const QString address = config.host + u':' + QString::number(config.port);
    return (config.vpn ? QStringLiteral("VPN:TCP/IP ") : QStringLiteral("TCP/IP ")) + address;
}

void CTlgClient::ClearSendBuffer()
{
    std::lock_guard lock(m_sendLock);
    m_sendBuffer.clear();
    // What was dropped may have been cut on the line mid-way (a broken line, a
    // stalled adapter): the receiver's register is unknown, so the next text
    // starts with its shift.
    m_encodeRegister = kMtk2Unknown;
}

void CTlgClient::Send(const QByteArray& text)
{
    QByteArray line = text;
    // In queued text, '<' stands for CR and '>' for LF.
    line.replace('<', '\r').replace('>', '\n');
    {
        std::lock_guard lock(m_sendLock);
        m_sendBuffer += line;
    }
    // This ends a poll in waitForCentre that is waiting, so the new text goes out without waiting
    // for its time-out.
    m_portWake.signal();
}

void CTlgClient::CountIdleSecond()
{
    ++m_silentSeconds;
}

int CTlgClient::GetKeepAliveSeconds() const
{
    // The deadline is stored as steady_clock ticks in an atomic-sized integer, and 0 means the
    // keep-alive is off.
    const std::int64_t deadline = m_keepAliveDeadline;
    if (deadline == 0)
        return 0;
    const auto left = KeepAliveClock::time_point(KeepAliveClock::duration(deadline)) - KeepAliveClock::now();
    // Whole units left, truncated: 2.7 units left gives 2.
    return left.count() > 0 ? int(left / m_timing.keepAliveUnit) : 0;
}

bool CTlgClient::HasDataToSend() const
{
    std::lock_guard lock(m_sendLock);
    return !m_sendBuffer.isEmpty();
}

QByteArray CTlgClient::SendBufferHead(qsizetype count) const
{
    std::lock_guard lock(m_sendLock);
    return m_sendBuffer.left(count);
}

CTlgClient::Config CTlgClient::snapshot() const
{
    std::lock_guard lock(m_configLock);
    return m_config;
}

// With empty text, no new text is stored before GetStatusText is read. Afterwards the text is
// cleared, so a later report does not repeat it.
void CTlgClient::report(const QString& text)
{
    {
        std::lock_guard lock(m_statusLock);
        if (!text.isEmpty())
            m_statusText = text;
    }
    const QString status = GetStatusText();
    callUi([&status](ChannelEvents& events) { events.OnLineStatus(status); });
    std::lock_guard lock(m_statusLock);
    m_statusText.clear();
}

void CTlgClient::Execute()
{
    clearCountdown();
    // A fresh thread starts with no error remembered, so its first failure is reported.
    m_lastStatus = kStatusConnected;
    while (!m_terminated) {
        waitCountdown();
        if (m_terminated)
            break;
        m_reSetUp = false;
        // The mode is read again on each pass, so SetTcp or SetSerial switches mode at the next
        // pass.
        if (snapshot().tcp)
            RunTcp();
        else
            RunCom();
    }
    m_tcp.Disconnect();
    m_connected = false;
}

void CTlgClient::dropLink(const Config& config, const QString& text, bool hangUp)
{
    m_tcp.Disconnect();
    m_connected = false;
    // In a dial-up setup the wait before reconnecting is 60 units instead of 10, and it starts
    // before any hang-up.
    startCountdown(config.vpnOnline ? kDropWaitVpn : kDropWait, m_timing.second);
    if (hangUp && config.vpnOnline && config.vpn)
        config.vpn->HangUp();
    report(text);
}

void CTlgClient::RunTcp()
{
    // Each run starts with no keep-alive deadline, until the centre sends an urgent byte.
    m_keepAliveDeadline = 0;
    while (!stopping()) {
        Config config = snapshot();
        if (config.vpn) {
            VpnControl& vpn = *config.vpn;
            if (!config.vpnOnline) {
                // No TCP connection while the dial-up should be down.
                if (vpn.IsUp()) {
                    vpn.HangUp();
                    report(QStringLiteral("RAS HangUp"));
                }
                // Returning ends this pass, and Execute calls RunTcp again after a second, so the
                // dial-up state is checked again.
                pause(m_timing.second);
                return;
            }
            if (!vpn.IsUp()) {
                if (config.noDisturb && vpn.OtherActive()) {
                    startCountdown(kOtherRasWait, m_timing.second);
                    const bool repeated = m_lastStatus == kStatusOtherRas;
                    m_lastStatus = kStatusOtherRas;
                    report(repeated ? QString() : QStringLiteral("Other RAS active."));
                    return;
                }
                if (vpn.Dial()) {
                    startCountdown(kDialledWait, m_timing.second);
                    return;
                }
                // The counter goes through 1, 2, 0, so every third failed dial waits
                // kDialFailedLongWait and the others wait kDialFailedWait.
                m_retryCounter = (m_retryCounter + 1) % kDialRetryCycle;
                startCountdown(m_retryCounter != 0 ? kDialFailedWait : kDialFailedLongWait, m_timing.second);
                const bool repeated = m_lastStatus == kStatusDialError;
                m_lastStatus = kStatusDialError;
                report(repeated ? QString() : QStringLiteral("Error RAS DIAL. ") + vpn.GetErrorText());
                return;
            }
        }
        if (!m_tcp.IsConnected()) {
            if (!pause(m_timing.second))
                break;
            {
                // Text queued while the link was down is not sent on a new connection.
                std::lock_guard lock(m_sendLock);
                m_sendBuffer.clear();
            }
            const QString address = config.host + u':' + QString::number(config.port);
            if (m_tcp.Connect(config.host, config.port, &m_terminated, m_timing.connectTimeout)) {
                m_connected = true;
                m_lastStatus = kStatusConnected;
                report(QStringLiteral("Connect ") + address);
                return;
            }
            m_retryCounter = (m_retryCounter + 1) % kConnectRetryCycle;
            // The wait grows with the counter: without a dial-up, counter 1 gives 20 and counter 5
            // gives 60, and then 0 gives 10 again.
            startCountdown((config.vpnOnline ? kConnectBaseWaitVpn : kConnectBaseWait) * (m_retryCounter + 1), m_timing.second);
            const bool repeated = m_lastStatus == kStatusConnectError;
            m_lastStatus = kStatusConnectError;
            // With a second address set, the next attempt goes to the other host, and the two keep
            // alternating.
            if (!config.host2.isEmpty() && config.port2 != 0) {
                std::lock_guard lock(m_configLock);
                std::swap(m_config.host, m_config.host2);
                std::swap(m_config.port, m_config.port2);
            }
            report(repeated ? QString() : QStringLiteral("Error TCP connect ") + address + u'.');
            return;
        }
        if (!ExchangeTcp(config))
            return;
    }
    m_tcp.Disconnect();
    m_connected = false;
}

bool CTlgClient::takeSendPiece(QByteArray& piece)
{
    std::lock_guard lock(m_sendLock);
    // The piece is copied and not removed: ExchangeTcp removes it only after it has been written
    // in full.
    piece = m_sendBuffer.left(kPieceBytes);
    return !piece.isEmpty();
}

void CTlgClient::waitForCentre(const Config& config)
{
    // A timeout of -1 blocks until the socket or the wake descriptor is ready. Every limit that
    // applies lowers it to the smallest one.
    int timeoutMs = -1;
    // The dial-up's state is looked at once a second, as nothing tells when it drops.
    if (config.vpn)
        timeoutMs = int(m_timing.second.count());
    if (m_portWake.fd() < 0)
        timeoutMs = int(kWakelessWait.count());
    if (const std::int64_t deadline = m_keepAliveDeadline) {
        const auto left = std::chrono::ceil<milliseconds>(KeepAliveClock::time_point(KeepAliveClock::duration(deadline))
                                                          - KeepAliveClock::now());
        const int leftMs = int(std::max<milliseconds::rep>(left.count(), 0));
        timeoutMs = timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
    }
    std::array<pollfd, 2> fds{pollfd{m_tcp.Handle(), POLLIN | POLLPRI, 0}, pollfd{m_portWake.fd(), POLLIN, 0}};
    if (stopping())
        return;
    // Only the wake descriptor is drained here, and socket data is left for ExchangeTcp to read.
    if (::poll(fds.data(), fds.size(), timeoutMs) > 0 && (fds[1].revents & POLLIN))
        m_portWake.drain();
}

bool CTlgClient::ExchangeTcp(const Config& config)
{
    // With text queued, the poll is skipped so sending is not delayed.
    if (!HasDataToSend())
        waitForCentre(config);
    if (m_tcp.IsReadable(std::chrono::microseconds(0))) {
        if (m_terminated)
            return false;
        QByteArray piece;
        if (m_tcp.Receive(piece, kPieceBytes) > 0) {
            const auto handed = KeepAliveClock::now();
            // Zero bytes included: the files keep what the centre sent.
            callUi([&piece](ChannelEvents& events) { events.OnLineReceive(piece); });
            // While the window takes a piece the centre is not silent.
            if (const std::int64_t deadline = m_keepAliveDeadline)
                m_keepAliveDeadline = deadline + (KeepAliveClock::now() - handed).count();
            return true;
        }
        dropLink(config, QStringLiteral("Error TCP Read. Disconnect."));
        return false;
    }
    unsigned char urgent = 0;
    if (m_tcp.ReceiveUrgent(urgent, std::chrono::microseconds(0)) == 1) {
        // The centre sets the time-out itself: a byte v allows about v seconds of
        // silence; 0 and bytes from 0x80 up switch it off.
        m_tcp.SendUrgent(urgent);
        // Read as signed: 0x1E gives 30 units, while 0x80 to 0xFF are negative and turn the
        // deadline off like 0.
        const int units = int(static_cast<signed char>(urgent));
        m_keepAliveDeadline = units > 0 ? (KeepAliveClock::now() + units * m_timing.keepAliveUnit).time_since_epoch().count() : 0;
    }
    if (const std::int64_t deadline = m_keepAliveDeadline;
        deadline != 0 && KeepAliveClock::now().time_since_epoch().count() >= deadline) {
        m_keepAliveDeadline = 0;
        dropLink(config, QStringLiteral("Timeout OOB. Disconnect."), true);
        return false;
    }
    QByteArray piece;
    while (takeSendPiece(piece)) {
        if (m_tcp.Send(piece) < piece.size()) {
            // What was not written stays queued and is dropped at the next connect.
            dropLink(config, QStringLiteral("Error TCP Send. Disconnect."));
            return false;
        }
        // When the piece is the whole buffer, it is removed before OnLineSent, so HasDataToSend is
        // already false when the UI hears of it. Otherwise it is removed after the callback. Text
        // added by Send in the meantime follows the piece and stays queued.
        bool last;
        {
            std::lock_guard lock(m_sendLock);
            last = m_sendBuffer.size() == piece.size();
            if (last)
                m_sendBuffer.remove(0, piece.size());
        }
        callUi([&piece](ChannelEvents& events) { events.OnLineSent(piece); });
        if (!last) {
            std::lock_guard lock(m_sendLock);
            m_sendBuffer.remove(0, piece.size());
        }
        if (m_terminated)
            return false;
    }
    return true;
}

} // namespace vorlink
