#include "workstation/core/hub/cpacketserver.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace workstation {

CPacketServer::CPacketServer()
    : m_wakeHandle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CPacketServer::~CPacketServer()
{
    Stop();
    if (m_wakeHandle >= 0)
        ::close(m_wakeHandle);
}

bool CPacketServer::Start(int slotCount, int port, std::uint32_t address)
{
    Stop();
    m_server = std::make_unique<CTcpIpPacketServer>(slotCount);
    m_server->setAcceptFilter(m_onAccept);
    m_reportedState.assign(static_cast<std::size_t>(slotCount > 0 ? slotCount : 0), 0);
    m_held.assign(m_reportedState.size(), 0);
    for (int i = 0; i < m_server->slotCount(); ++i)
        m_server->slot(i).setOnQueued([this] { Wake(); });
    if (!m_server->Listen(port, address))
        return false;
    m_stop = false;
    m_thread = std::thread([this] { Execute(); });
    return true;
}

void CPacketServer::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    Wake();
    m_thread.join();
}

void CPacketServer::Wake()
{
    if (m_wakeHandle < 0)
        return;
    const std::uint64_t one = 1;
    // Fails only when the counter is full, and then the thread wakes anyway.
    (void)!::write(m_wakeHandle, &one, sizeof one);
}

int CPacketServer::waitMicroseconds(bool active) const
{
    using std::chrono::microseconds;
    const Clock::time_point due = m_nextTimer ? m_nextTimer() : Clock::time_point::max();
    const Clock::time_point longest
        = active ? Clock::now() + std::chrono::milliseconds(kLongestActiveWaitMs) : Clock::time_point::max();
    Clock::time_point until = std::min(due, longest);
    // Without the wake handle only the wait's end lets a stop request through.
    if (m_wakeHandle < 0)
        until = std::min(until, Clock::now() + std::chrono::milliseconds(kLongestActiveWaitMs));
    if (until == Clock::time_point::max())
        return CTcpIpPacketServer::kWaitForever;
    const auto left = std::chrono::duration_cast<microseconds>(until - Clock::now()).count();
    // Rounded up, so a timer is never woken for just before its moment.
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 1000000LL * 3600));
}

bool CPacketServer::reportSlot(int index)
{
    CTcpIpPacketClient& slot = m_server->slot(index);
    unsigned char& state = m_reportedState[static_cast<std::size_t>(index)];
    auto report = [&](const Event& event) {
        if (event && !m_stop.load())
            event(slot);
    };
    if (slot.IsConnected() && state == 0) {
        state = 1;
        report(m_onConnect);
    } else if (!slot.IsConnected() && state == 1) {
        state = 0;
        report(m_onDisconnect);
    }
    // The complete packets go out in this pass up to the share of one pass: an
    // answer that came in the same segment as another does not wait for
    // unrelated traffic, and what is left is taken in the next pass, at once.
    int handled = 0;
    int share = slot.IsRegistered() ? kPacketsPerPass : kUnregisteredPacketsPerPass;
    bool held = false;
    while (handled < share && !m_stop.load()) {
        if (slot.IsRegistered() && m_mayTake && !m_mayTake(slot)) {
            held = true;
            break;
        }
        if (!slot.NextPacket())
            break;
        report(m_onReceive);
        ++handled;
        // A registration just taken gives the connection a module's share.
        share = slot.IsRegistered() ? kPacketsPerPass : kUnregisteredPacketsPerPass;
    }
    // A close mark met just now frees the slot; say so in this pass, as no
    // further activity may come to report it.
    if (!slot.IsConnected() && state == 1) {
        state = 0;
        report(m_onDisconnect);
    }
    slot.setBacklog((held || handled >= share) && slot.IsConnected());
    m_held[static_cast<std::size_t>(index)] = held && slot.IsConnected();
    return m_held[static_cast<std::size_t>(index)] != 0;
}

void CPacketServer::Execute()
{
    bool active = false;
    bool backlog = false; // packets read and not yet handled: no waiting
    bool held = false;    // connections left unread until Wake() says there is room
    while (!m_stop.load()) {
        active = m_server->Poll(backlog ? 0 : waitMicroseconds(active), m_wakeHandle) > 0;
        if (m_stop.load())
            break;
        if (m_onTimer && m_nextTimer) {
            if (const auto now = Clock::now(); m_nextTimer() <= now)
                m_onTimer(now);
        }
        if (!active && !backlog && !held)
            continue;
        backlog = false;
        held = false;
        // Ends first, so a restarted module finds its old connection gone; then
        // the connections known before this pass: what they sent is handled
        // before a connection accepted now is counted against them.
        for (int i = 0; i < m_server->slotCount() && !m_stop.load(); ++i) {
            unsigned char& state = m_reportedState[static_cast<std::size_t>(i)];
            if (state == 1 && !m_server->slot(i).IsConnected()) {
                state = 0;
                if (m_onDisconnect)
                    m_onDisconnect(m_server->slot(i));
            }
        }
        for (int i = 0; i < m_server->slotCount() && !m_stop.load(); ++i) {
            if (m_reportedState[static_cast<std::size_t>(i)] == 1)
                held = reportSlot(i) || held;
        }
        for (int i = 0; i < m_server->slotCount() && !m_stop.load(); ++i) {
            if (m_reportedState[static_cast<std::size_t>(i)] == 0)
                held = reportSlot(i) || held;
        }
        // The handlers may leave packets waiting in a slot too (a connection read
        // before it would be closed). A held slot waits for the wake instead.
        for (int i = 0; i < m_server->slotCount(); ++i)
            backlog = backlog || (m_server->slot(i).HasBacklog() && !m_held[static_cast<std::size_t>(i)]);
    }
}

} // namespace workstation
