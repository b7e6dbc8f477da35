#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace ilquent::odbc {

// Watches the sockets an ODBC driver opened for its connection while a call on
// the connection waits: a call that has waited the whole silence, on a server
// that sent nothing in that time, has the sockets shut down under the driver, so
// the call ends with the driver's error instead of waiting for ever on a server
// that stopped. A server that keeps sending (a long result on its way) is not
// silent: the kernel tells a TCP socket's last data, and the waiting thread's
// running (woken by each piece of data) tells it for any socket. (Asking the
// driver to cancel would wait on the same silent server.)
class SocketWatch {
public:
    using Clock = std::chrono::steady_clock;
    struct Socket {
        int fd = -1;
        ino_t inode = 0;
    };
    // The process's sockets now: a driver's are those its connect added.
    static std::vector<Socket> openSockets();
    // Those of after that were not in before.
    static std::vector<Socket> added(const std::vector<Socket>& before, const std::vector<Socket>& after);

    // Whether the server answers on a connection of its own: one that is busy (a
    // statement waiting on a lock) is not silent, however long the call waits.
    using Probe = std::function<bool()>;

    SocketWatch(std::vector<Socket> sockets, std::chrono::milliseconds silence, Probe probe = {});
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    // A call on the connection, waiting while the object lives.
    class Call {
    public:
        explicit Call(SocketWatch* watch);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        SocketWatch* m_watch;
    };

    void setSilence(std::chrono::milliseconds silence);
    // Whether a call waited on a silent server and the sockets were shut down.
    bool silent() const;
    // The server's address as the first socket reached it when watching began
    // ("127.0.0.1:5432", a socket's path); empty when it cannot tell.
    const QString& peer() const { return m_peer; }

private:
    QString findPeer() const;
    void run();
    // How long every socket has received nothing; Clock::duration::max() where the
    // system cannot tell (a local socket), so that the call's wait alone counts.
    Clock::duration quietFor() const;
    // The time the waiting thread has run so far; -1 when the system does not tell.
    qint64 waiterRunTime() const;
    void cut() const;

    const std::vector<Socket> m_sockets;
    const QString m_peer;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::chrono::milliseconds m_silence;
    const Probe m_probe;
    // A call's beginning and end touch only these, never a lock or the system: a
    // driver makes several calls a row, and a read of a million rows was half
    // spent here. The watch itself tells the calls apart by their count.
    std::atomic<int> m_waiting{0};
    std::atomic<std::uint64_t> m_calls{0}; // calls begun and ended
    std::atomic<std::thread::id> m_waiterThread{};
    std::atomic<pid_t> m_waiter{0}; // the kernel's id of the thread that called last
    // The watch's own (under m_mutex): when the call it looks at began or was last
    // heard from, the count it saw, and how long the waiting thread had run.
    Clock::time_point m_since;
    std::uint64_t m_callsSeen = 0;
    qint64 m_waiterRan = -1;
    bool m_stop = false;
    bool m_silent = false;
    std::thread m_thread; // last: it starts once the rest is in place
};

} // namespace ilquent::odbc
