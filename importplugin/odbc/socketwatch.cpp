#include "importplugin/odbc/socketwatch.h"

#include "platform/files.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ilquent::odbc {

namespace {

// "<run ns> <waiting ns> <slices>\n"
constexpr qint64 kSchedStatBytes = 256;
// How often a waiting call's time is looked at.
constexpr std::chrono::milliseconds kLookEvery{250};

bool sameSocket(const SocketWatch::Socket& socket)
{
    struct stat status {};
    return ::fstat(socket.fd, &status) == 0 && S_ISSOCK(status.st_mode) && status.st_ino == socket.inode;
}

} // namespace

std::vector<SocketWatch::Socket> SocketWatch::openSockets()
{
    std::vector<Socket> sockets;
    const QStringList names = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& name : names) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        struct stat status {};
        if (ok && ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode))
            sockets.push_back({fd, status.st_ino});
    }
    return sockets;
}

std::vector<SocketWatch::Socket> SocketWatch::added(const std::vector<Socket>& before, const std::vector<Socket>& after)
{
    std::vector<Socket> result;
    for (const Socket& socket : after)
        if (std::none_of(before.begin(), before.end(),
                         [&](const Socket& old) { return old.fd == socket.fd && old.inode == socket.inode; }))
            result.push_back(socket);
    return result;
}

SocketWatch::SocketWatch(std::vector<Socket> sockets, std::chrono::milliseconds silence, Probe probe)
    : m_sockets(std::move(sockets))
    , m_peer(findPeer())
    , m_silence(silence)
    , m_probe(std::move(probe))
{
    if (m_sockets.empty())
        return;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the connection goes on unwatched.
    }
}

SocketWatch::~SocketWatch()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

SocketWatch::Call::Call(SocketWatch* watch)
    // Without sockets there is nothing to watch, and nothing to count.
    : m_watch(watch && watch->m_thread.joinable() ? watch : nullptr)
{
    if (!m_watch)
        return;
    m_watch->m_waiting.fetch_add(1, std::memory_order_acq_rel);
    m_watch->m_calls.fetch_add(1, std::memory_order_acq_rel);
    // The kernel's id is asked only when another thread calls.
    const std::thread::id self = std::this_thread::get_id();
    if (m_watch->m_waiterThread.load(std::memory_order_relaxed) != self) {
        m_watch->m_waiterThread.store(self, std::memory_order_relaxed);
        m_watch->m_waiter.store(::gettid(), std::memory_order_release);
    }
}

SocketWatch::Call::~Call()
{
    if (!m_watch)
        return;
    // Another call still waiting has its silence counted from here, never longer than it is.
    m_watch->m_calls.fetch_add(1, std::memory_order_acq_rel);
    m_watch->m_waiting.fetch_sub(1, std::memory_order_acq_rel);
}

void SocketWatch::setSilence(std::chrono::milliseconds silence)
{
    const std::lock_guard lock(m_mutex);
    m_silence = silence;
}

bool SocketWatch::silent() const
{
    const std::lock_guard lock(m_mutex);
    return m_silent;
}

QString SocketWatch::findPeer() const
{
    for (const Socket& socket : m_sockets) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (!sameSocket(socket) || ::getpeername(socket.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            continue;
        std::array<char, INET6_ADDRSTRLEN> text{};
        if (address.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
            if (::inet_ntop(AF_INET, &in->sin_addr, text.data(), socklen_t(text.size())))
                return QStringLiteral("%1:%2").arg(QString::fromLatin1(text.data())).arg(ntohs(in->sin_port));
        } else if (address.ss_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
            if (::inet_ntop(AF_INET6, &in6->sin6_addr, text.data(), socklen_t(text.size())))
                return QStringLiteral("[%1]:%2").arg(QString::fromLatin1(text.data())).arg(ntohs(in6->sin6_port));
        } else if (address.ss_family == AF_UNIX) {
            const auto* local = reinterpret_cast<const sockaddr_un*>(&address);
            const qsizetype size = qsizetype(length) - qsizetype(offsetof(sockaddr_un, sun_path));
            if (size > 0)
                return QString::fromLocal8Bit(local->sun_path, qstrnlen(local->sun_path, size_t(size)));
        }
    }
    return {};
}

SocketWatch::Clock::duration SocketWatch::quietFor() const
{
    Clock::duration quiet = Clock::duration::max();
    for (const Socket& socket : m_sockets) {
        tcp_info info{};
        socklen_t length = sizeof info;
        if (sameSocket(socket) && ::getsockopt(socket.fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0)
            quiet = std::min<Clock::duration>(quiet, std::chrono::milliseconds(info.tcpi_last_data_recv));
    }
    return quiet;
}

qint64 SocketWatch::waiterRunTime() const
{
    // The first of the thread's scheduler counters: nanoseconds it has run. A thread
    // blocked on a server that sends nothing does not run at all; one that receives
    // data wakes for each piece of it, however slowly it trickles.
    const platform::SmallFileRead stat = platform::readSmallFile(
        QStringLiteral("/proc/self/task/%1/schedstat").arg(m_waiter.load(std::memory_order_acquire)), kSchedStatBytes);
    if (!stat.ok())
        return -1;
    bool ok = false;
    // Digits only: a byte that is not one makes it no number.
    const qint64 nanoseconds = stat.content.bytes().split(' ').value(0).toLongLong(&ok);
    return ok ? nanoseconds : -1;
}

void SocketWatch::cut() const
{
    // Only the sockets are touched, never the driver's handles: a call on another
    // thread ends with the driver's own error. A descriptor the driver has closed
    // and the process reused for something else is left alone.
    for (const Socket& socket : m_sockets)
        if (sameSocket(socket))
            ::shutdown(socket.fd, SHUT_RDWR);
}

void SocketWatch::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_changed.wait_for(lock, kLookEvery, [this] { return m_stop; });
        if (m_stop)
            return;
        // A call that began or ended since the last look starts the silence again:
        // it is counted from the first look that sees a call, at most kLookEvery late.
        const std::uint64_t calls = m_calls.load(std::memory_order_acquire);
        if (m_waiting.load(std::memory_order_acquire) == 0 || calls != m_callsSeen) {
            m_callsSeen = calls;
            m_since = Clock::now();
            m_waiterRan = -1;
            continue;
        }
        // A waiting thread that ran was woken by what the server sent: the silence starts again.
        if (const qint64 ran = waiterRunTime(); ran != m_waiterRan) {
            if (m_waiterRan >= 0)
                m_since = Clock::now();
            m_waiterRan = ran;
        }
        if (Clock::now() - m_since < m_silence || quietFor() < m_silence)
            continue;
        if (m_probe) {
            lock.unlock();
            const bool answers = m_probe();
            lock.lock();
            if (m_stop)
                return;
            // Busy, not silent: the silence starts again.
            if (answers) {
                m_since = Clock::now();
                continue;
            }
        }
        // The call may have ended while the server was asked.
        if (m_calls.load(std::memory_order_acquire) != m_callsSeen)
            continue;
        m_silent = true;
        cut();
        return;
    }
}

} // namespace ilquent::odbc
