#include "workstation/core/hub/cpacketserver.h"

#include "platform/uithread.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace workstation {

CPacketServer::CPacketServer(Synchronise synchronise)
    : m_synchronise(synchronise ? std::move(synchronise) : Synchronise(&platform::runInUiThread))
{
}

CPacketServer::~CPacketServer()
{
    Stop();
}

bool CPacketServer::Start(int slotCount, int port, std::uint32_t address)
{
    Stop();
    m_server = std::make_unique<CTcpIpPacketServer>(slotCount);
    m_reportedState.assign(static_cast<std::size_t>(slotCount > 0 ? slotCount : 0), 0);
    if (!m_server->Listen(port, address))
        return false;
    m_stop = false;
    m_finished = false;
    m_thread = std::thread([this] { Execute(); });
    return true;
}

void CPacketServer::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_pauseLock);
        m_stop = true;
    }
    m_wake.notify_all();
    // The thread may be waiting for the UI thread; when that is us, serve it.
    QCoreApplication* app = QCoreApplication::instance();
    const bool onUiThread = app && QThread::currentThread() == app->thread();
    while (onUiThread && !m_finished.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_thread.join();
}

void CPacketServer::report(const Event& event, CTcpIpPacketClient& slot)
{
    if (!event || m_stop.load())
        return;
    m_synchronise([&] { event(slot); });
}

void CPacketServer::pause()
{
    std::unique_lock lock(m_pauseLock);
    m_wake.wait_for(lock, std::chrono::milliseconds(kActivePauseMs), [this] { return m_stop.load(); });
}

void CPacketServer::Execute()
{
    auto lastTick = std::chrono::steady_clock::now();
    while (!m_stop.load()) {
        if (const auto now = std::chrono::steady_clock::now(); m_onTick && now - lastTick >= std::chrono::milliseconds(kTickMs)) {
            lastTick = now;
            m_synchronise([this] { m_onTick(); });
        }
        if (m_server->Poll(kIdleWaitMicroseconds) <= 0)
            continue;
        for (int i = 0; i < m_server->slotCount() && !m_stop.load(); ++i) {
            CTcpIpPacketClient& slot = m_server->slot(i);
            m_current = &slot;
            unsigned char& state = m_reportedState[static_cast<std::size_t>(i)];
            if (slot.IsConnected() && state == 0) {
                state = 1;
                report(m_onConnect, slot);
            } else if (!slot.IsConnected() && state == 1) {
                state = 0;
                report(m_onDisconnect, slot);
            }
            // Every complete packet goes out in this pass: an answer that came in
            // the same segment as another must not wait for unrelated traffic.
            while (!m_stop.load() && slot.NextPacket())
                report(m_onReceive, slot);
            // A close mark met just now frees the slot; say so in this pass, as
            // no further activity may come to report it.
            if (!slot.IsConnected() && state == 1) {
                state = 0;
                report(m_onDisconnect, slot);
            }
        }
        pause();
    }
    m_finished = true;
}

} // namespace workstation
