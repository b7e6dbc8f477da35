#pragma once

#include "mysqlaccess/client/mysqlclient.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace mysqlaccess {

class TMySQLServer;

// Tells a server that has stopped answering from one that works on a long
// statement, for a connection whose statements may rightly run for long (a copy's
// ALTER or large INSERT), where a read time-out would cut the work: every few
// seconds a connection of its own, with time-outs, asks the server for a trivial
// statement. A server that answers neither within silenceSeconds has the watched
// connection cut, so the call waiting on it ends with an error instead of for
// ever. A server that refuses at once (gone, full) is not silent: the watched
// connection says what happened itself.
class ServerWatch {
public:
    using Clock = std::chrono::steady_clock;
    // The server is asked this many times within the silence, so a silent one is
    // found within 4/3 of it; never more often than every kShortestPause.
    static constexpr int kProbesPerSilence = 3;
    static constexpr std::chrono::milliseconds kShortestPause{300};
    // The client library's time-out may end up to this share of the silence early
    // (it counts in whole seconds): a probe that waited that long waited it all.
    static constexpr int kEarlyEndShare = 10;

    static Clock::duration pauseBetweenProbes(std::chrono::milliseconds silence);
    // Whether a probe that was not answered found the server silent: one refused
    // at once was answered by the server or by the system.
    static bool waitedForSilence(Clock::duration waited, std::chrono::milliseconds silence);

    // Watches the server's open connection; nothing where the client library has no probe.
    ServerWatch(TMySQLServer& server, unsigned silenceSeconds);
    ~ServerWatch();
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // Whether the server was found silent and the connection cut.
    bool silent();

private:
    void run(const std::function<bool()>& probe);

    MySqlClient& m_client;
    MySqlHandle* const m_handle;
    const unsigned m_silenceSeconds;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    bool m_silent = false;
    std::thread m_thread; // last: it starts once the rest is in place
};

} // namespace mysqlaccess
