/*
 * Runs a background thread that probes the server over a connection of its own and cuts the
 * watched connection once a probe goes unanswered for the whole silence. The constructor starts
 * the thread only when the client library gives a probe, a handle is open and the silence is
 * nonzero. The destructor sets m_stop under the mutex, wakes the thread and joins it. m_mutex
 * guards m_stop and m_silent; silent() reads m_silent for the caller after a failed call.
 */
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

ServerWatch::Clock::duration ServerWatch::pauseBetweenProbes(std::chrono::milliseconds silence)
{
    // Example: a 9 s silence gives a 3 s pause; 1 s gives about 333 ms, still above
    // kShortestPause.
    return std::max<Clock::duration>(silence / kProbesPerSilence, kShortestPause);
}

bool ServerWatch::waitedForSilence(Clock::duration waited, std::chrono::milliseconds silence)
{
    // Example: with a 10 s silence, a probe that failed after 9 s or more counts as having waited
    // all of it, and one refused after a few milliseconds does not.
    return waited >= silence - silence / kEarlyEndShare;
}

void ServerWatch::run(const std::function<bool()>& probe)
{
    const auto silence = std::chrono::milliseconds(std::chrono::seconds(m_silenceSeconds));
    const Clock::duration pause = pauseBetweenProbes(silence);
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopped.wait_for(lock, pause, [this] { return m_stop; }))
            return;
        // The probe runs with the mutex released, so the destructor can set m_stop meanwhile.
        lock.unlock();
        const Clock::time_point asked = Clock::now();
        const bool answered = probe();
        const bool silentNow = !answered && waitedForSilence(Clock::now() - asked, silence);
        lock.lock();
        // Checked again after relocking, so a watch being torn down never cuts the connection.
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
