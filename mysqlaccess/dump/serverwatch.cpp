#include "mysqlaccess/dump/serverwatch.h"

#include "mysqlaccess/mysqlserver.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace mysqlaccess {

ServerWatch::ServerWatch(TMySQLServer& server, unsigned silenceSeconds)
    : m_client(server.client())
    , m_handle(server.GetHandle())
    , m_silenceSeconds(silenceSeconds)
{
    ConnectOptions options = server.ConnectionOptions();
    // The probe's connect, read and write each end within the silence.
    options.timeoutSeconds = silenceSeconds;
    options.reconnect = false;
    std::function<bool()> probe = m_client.serverProbe(options);
    if (!probe || !m_handle || silenceSeconds == 0)
        return;
    try {
        m_thread = std::thread([this, probe = std::move(probe)] { run(probe); });
    } catch (const std::system_error&) {
        // No thread to be had: the run goes on unwatched, as before.
    }
}

ServerWatch::~ServerWatch()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool ServerWatch::silent()
{
    const std::lock_guard lock(m_mutex);
    return m_silent;
}

void ServerWatch::run(const std::function<bool()>& probe)
{
    using Clock = std::chrono::steady_clock;
    const auto silence = std::chrono::milliseconds(std::chrono::seconds(m_silenceSeconds));
    // Asked often enough that a silent server is found within 4/3 of the silence.
    const auto pause = std::max<Clock::duration>(silence / 3, std::chrono::milliseconds(300));
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopped.wait_for(lock, pause, [this] { return m_stop; }))
            return;
        lock.unlock();
        const Clock::time_point asked = Clock::now();
        const bool answered = probe();
        // A probe refused at once was answered by the server or by the system;
        // only one that waited the whole silence found no one there.
        // (The library's time-out may end a little before the whole second.)
        const bool silentNow = !answered && Clock::now() - asked >= silence - silence / 10;
        lock.lock();
        if (m_stop)
            return;
        if (silentNow) {
            m_silent = true;
            m_client.cutConnection(m_handle);
            return;
        }
    }
}

} // namespace mysqlaccess
