/*
 * Runs a worker thread that keeps one TCP connection to the hub. On each connection it checks
 * whose hub it is, sends the registration packet, then alternates between sending one queued
 * packet and polling for received bytes, which it decodes into packets. Post and Stop run on other
 * threads and share only the mutex-guarded queue, the atomic flags and m_wake, whose descriptor
 * waitFor polls alongside the socket. Every event reaches HubEvents through a synchronised
 * UI-thread call, and a refused call ends the thread. Start clears the queue, so packets posted
 * before it are dropped.
 */
#include "link/channel/packetclient.h"

#include "common/hubframe/framecodec.h"
#include "platform/uithread.h"

#include <QEventLoop>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vorlink {
namespace {

using std::chrono::milliseconds;

constexpr qsizetype kReadPiece = CPacketClient::kReceiveBufferSize;

// The decode target whose limit (capacity less 3) is the longest packet taken.
constexpr int kPacketCapacity = CPacketClient::kMaxReceivedPacket + 3;
// Ties the decoder's capacity to the packet limit: a capacity of 2046 + 3 = 2049 must decode
// packets of exactly 2046 bytes.
static_assert(common::hubframe::maxPacketLength(kPacketCapacity) == CPacketClient::kMaxReceivedPacket);

} // namespace

CPacketClient::CPacketClient(Timing timing)
    : m_timing(timing)
{
}

CPacketClient::~CPacketClient()
{
    // Clearing the handler before the join means any UI call the worker still makes during
    // shutdown finds no events to call.
    m_events = nullptr;
    Stop();
}

void CPacketClient::Start(const QString& host, int port)
{
    // Start also restarts: any running thread is stopped and joined first.
    Stop();
    {
        std::lock_guard lock(m_queueLock);
        m_queue.clear();
    }
    m_stop = false;
    m_threadDone = false;
    m_thread = std::thread([this, host, port] {
        Execute(host, port);
        // Set only after Execute returns, so joinServingUiQueue can tell when to stop serving the
        // UI queue.
        m_threadDone = true;
    });
}

bool CPacketClient::Post(const QByteArray& packet)
{
    // Oversized packets and a full queue of 32 are both rejected with false, and nothing is
    // queued.
    if (packet.size() > kOutgoingPacketSize)
        return false;
    {
        std::lock_guard lock(m_queueLock);
        if (static_cast<int>(m_queue.size()) >= kQueueLength)
            return false;
        m_queue.push_back(packet);
    }
    wake();
    return true;
}

void CPacketClient::Stop()
{
    m_stop = true;
    wake();
    // The thread may wait in a synchronised call; serving the UI queue lets it
    // finish and see the stop.
    platform::joinServingUiQueue(m_thread, m_threadDone);
    m_connected = false;
}

void CPacketClient::wake()
{
    m_wake.signal();
}

bool CPacketClient::waitFor(int socket, milliseconds wait)
{
    std::array<pollfd, 2> fds{pollfd{m_wake.fd(), POLLIN, 0}, pollfd{socket, POLLIN, 0}};
    // A negative socket polls only the wake descriptor; pause relies on this.
    const nfds_t count = socket >= 0 ? 2 : 1;
    if (::poll(fds.data(), count, static_cast<int>(wait.count())) <= 0)
        return false;
    if (fds[0].revents & POLLIN)
        m_wake.drain();
    // Hang-up and error count as readable, so the following Receive returns nothing and the
    // connection is dropped.
    return count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
}

bool CPacketClient::report(void (HubEvents::*handler)())
{
    return platform::runInUiThread([this, handler] {
        if (m_events)
            (m_events->*handler)();
    });
}

bool CPacketClient::reportPacket(const QByteArray& packet)
{
    // The packet is captured by reference, which relies on the call being synchronised.
    return platform::runInUiThread([this, &packet] {
        if (m_events)
            m_events->OnHubPacket(packet);
    });
}

bool CPacketClient::sendOne(CTcpIpClient& client)
{
    QByteArray packet;
    bool more = false;
    {
        std::lock_guard lock(m_queueLock);
        if (m_queue.empty())
            return false;
        packet = m_queue.front();
        m_queue.pop_front();
        // Tells Execute to poll with a zero wait, so a backlog drains one packet per pass without
        // idling.
        more = !m_queue.empty();
    }
    send(client, packet);
    return more;
}

void CPacketClient::send(CTcpIpClient& client, const QByteArray& packet)
{
    std::array<unsigned char, kFrameBufferSize> frame{};
    const int length = common::hubframe::Frame(reinterpret_cast<const unsigned char*>(packet.constData()),
                                               static_cast<int>(packet.size()), frame.data(), kFrameBufferSize);
    // A frame length of zero or less sends nothing; a short send disconnects, so the loop
    // reconnects.
    if (length > 0 && client.Send(QByteArray(reinterpret_cast<const char*>(frame.data()), length)) != length)
        client.Disconnect();
}

void CPacketClient::Execute(QString host, int port)
{
    CTcpIpClient client;
    common::hubframe::FrameReceiver receiver(kReceiveBufferSize, kPacketCapacity);
    bool wasConnected = false;
    bool packetReceived = false;
    milliseconds retry = m_timing.retryFirst;
    QByteArray piece;
    // Only a stop cuts a pause short, so posts never speed up the attempts.
    const auto pause = [this](milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!m_stop) {
            // Rounded up, so 0.4 ms left waits 1 ms rather than spinning on a zero timeout.
            const auto left = std::chrono::ceil<milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            waitFor(-1, left);
        }
    };
    while (!m_stop) {
        if (!client.IsConnected()) {
            m_connected = false;
            if (wasConnected) {
                wasConnected = false;
                if (!report(&HubEvents::OnHubDisconnect))
                    break;
                // The backoff resets only when the last connection delivered a packet; otherwise
                // it doubles, e.g. 1000, 2000, 4000 up to 30000 ms, and OnHubRefused gets 1500 ms
                // rounded up to 2 s.
                if (packetReceived) {
                    retry = m_timing.retryFirst;
                } else {
                    const int seconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(retry).count());
                    if (!platform::runInUiThread([this, seconds] {
                            if (m_events)
                                m_events->OnHubRefused(seconds);
                        }))
                        break;
                }
                pause(retry);
                if (!packetReceived)
                    retry = std::min(retry * 2, m_timing.retryLongest);
                continue;
            }
            if (client.Connect(host, port, &m_stop, m_timing.connectTimeout)) {
                // Nothing is sent to, nor taken from, a hub of another account.
                const common::HubTrust trust = common::checkHub(client.Handle(), m_timing.hubAcceptWait, &m_stop);
                if (trust.verdict == common::HubTrust::Verdict::Refused) {
                    client.Disconnect();
                    const int seconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(retry).count());
                    if (!platform::runInUiThread([this, &trust, seconds] {
                            if (m_events)
                                m_events->OnHubNotOwn(trust.refusal, seconds);
                        }))
                        break;
                    pause(retry);
                    retry = std::min(retry * 2, m_timing.retryLongest);
                    continue;
                }
                if (trust.verdict == common::HubTrust::Verdict::Ended) {
                    // Closed before it could be told whose it is: a hub that closed
                    // before answering, told and waited for as such, nothing sent.
                    client.Disconnect();
                    // Marks the attempt as a connection with no packet, so the next pass reports
                    // the disconnect and applies the growing backoff.
                    wasConnected = true;
                    packetReceived = false;
                    continue;
                }
                // Drops partial frame bytes left from the previous connection.
                receiver.clear();
                if (!m_registration.isEmpty())
                    send(client, m_registration);
                m_connected = true;
                wasConnected = true;
                packetReceived = false;
                if (!report(&HubEvents::OnHubConnect))
                    break;
            } else {
                pause(m_timing.connectRetry);
            }
            continue;
        }

        const bool more = sendOne(client);
        if (!client.IsConnected())
            continue;
        // A false return covers both a timeout and a wake by Post or Stop; either way the loop
        // restarts and sends.
        if (!waitFor(client.Handle(), more ? milliseconds(0) : m_timing.idleWait))
            continue;
        // A full buffer holding no complete frame can never complete, so its bytes are discarded.
        if (receiver.freeSpace() == 0)
            receiver.clear(); // no frame fits: start afresh
        piece.clear();
        // The read is capped by the receiver's free space, so the copy below cannot overrun it.
        const qsizetype received = client.Receive(piece, std::min<qsizetype>(kReadPiece, receiver.freeSpace()));
        if (received <= 0) {
            client.Disconnect();
            continue;
        }
        std::memcpy(receiver.writePosition(), piece.constData(), static_cast<std::size_t>(received));
        receiver.commit(static_cast<int>(received));
        bool refused = false;
        for (auto next = receiver.NextPacket(); next != common::hubframe::FrameReceiver::Next::None;
             next = receiver.NextPacket()) {
            if (next == common::hubframe::FrameReceiver::Next::CloseMark) {
                client.Disconnect();
                break;
            }
            // Packets shorter than 12 bytes carry no command and are skipped without counting as
            // received.
            if (receiver.packetLength() < kMinPacketLength)
                continue;
            const QByteArray packet(reinterpret_cast<const char*>(receiver.packet()), receiver.packetLength());
            packetReceived = true;
            // A refused UI call means the program is stopping, so the outer loop ends too.
            if (!reportPacket(packet)) {
                refused = true;
                break;
            }
        }
        if (refused)
            break;
    }
    m_connected = false;
    client.Disconnect();
}

} // namespace vorlink
