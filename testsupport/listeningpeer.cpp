/*
 * Runs a loopback TCP listener for tests, either in a thread of this process or in a child under
 * another account. It reports through counters in an anonymous shared mapping, which both sides
 * see after a fork. The constructor places the counters, starts serve, and waits until it
 * publishes a port or a failure. The destructor sets stop, waits for the thread or child, and
 * unmaps.
 */
#include "testsupport/listeningpeer.h"

#include "testsupport/otheraccount.h"
#include "testsupport/wait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace testsupport {

// What the listener does, in memory the test and a forked child share: plain
// atomics, no allocator between them.
struct ListeningPeerCounts {
    // Zero until serve has bound; the constructor waits on this or on failed.
    std::atomic<int> port{0};
    std::atomic<bool> failed{false};
    std::atomic<int> connections{0};
    std::atomic<long long> bytes{0};
    std::atomic<bool> stop{false};
};

namespace {

// Connections held at once: a module program retries, the test looks at a few.
constexpr int kMaxHeld = 32;
// Each look at the stop flag; the test's end waits at most this long for it.
constexpr int kStopLookMs = 20;

// The listener's loop, with plain system calls only (it may run in a forked child).
int serve(ListeningPeerCounts& counts, const unsigned char* greeting, std::size_t greetingSize, bool accepts)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address is left at port 0, so the system chooses one; getsockname then reads back the
    // port it gave.
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, kMaxHeld) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        counts.failed = true;
        return 1;
    }
    counts.port = ntohs(address.sin_port);
    pollfd fds[kMaxHeld + 1] = {};
    // With accepts false, no events are asked of the listener, so connections stay in the backlog
    // and are never accepted.
    fds[0] = {listener, static_cast<short>(accepts ? POLLIN : 0), 0};
    int held = 0;
    while (!counts.stop) {
        // The short poll time-out is what lets a set stop flag end the loop within about 20 ms.
        if (::poll(fds, nfds_t(held + 1), kStopLookMs) <= 0)
            continue;
        // Once 32 are held, further connections wait in the backlog.
        if ((fds[0].revents & POLLIN) && held < kMaxHeld) {
            const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer >= 0) {
                ++counts.connections;
                if (greetingSize > 0)
                    (void)!::send(peer, greeting, greetingSize, MSG_NOSIGNAL);
                fds[++held] = {peer, POLLIN, 0};
            }
        }
        for (int i = 1; i <= held; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            unsigned char buffer[4096];
            const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                counts.bytes += got;
            } else if (got == 0) {
                ::close(fds[i].fd);
                // The last held entry fills slot i, and i steps back so that entry is still looked
                // at in this pass. For example, with 3 held and slot 1 closed, slot 1 takes slot
                // 3's entry and held becomes 2.
                fds[i--] = fds[held--];
            }
        }
    }
    for (int i = 1; i <= held; ++i)
        ::close(fds[i].fd);
    ::close(listener);
    return 0;
}

} // namespace

ListeningPeer::ListeningPeer(const Options& options)
{
    void* memory = ::mmap(nullptr, sizeof(ListeningPeerCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        m_whyNot = "no shared memory for the listener's counts";
        return;
    }
    // Placement new builds the atomics inside the mapping; the destructor runs their destructor
    // before munmap.
    m_counts = new (memory) ListeningPeerCounts;
    ListeningPeerCounts* counts = m_counts;
    // The child's copy of the greeting is its own from the fork on.
    const std::vector<unsigned char> greeting = options.greeting;
    const bool accepts = options.accepts;
    auto work = [counts, greeting, accepts] { return serve(*counts, greeting.data(), greeting.size(), accepts); };
    if (options.account == Account::Other) {
        m_other = std::make_unique<OtherAccountProcess>(work);
        if (!m_other->started()) {
            m_whyNot = m_other->whyNot();
            return;
        }
        m_uid = m_other->uid();
        m_pid = m_other->pid();
    } else {
        m_thread = std::thread(work);
        m_uid = ::geteuid();
        m_pid = ::getpid();
    }
    // A listener that neither publishes a port nor fails within waitUntil's wait is reported as
    // not listening.
    if (!waitUntil([counts] { return counts->port != 0 || counts->failed; }) || counts->failed)
        m_whyNot = "the listener could not listen";
}

ListeningPeer::~ListeningPeer()
{
    if (m_counts)
        m_counts->stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // The child gets kDefaultWaitMs to notice stop and exit; the result is ignored, and the reset
    // follows either way.
    if (m_other)
        (void)m_other->waitExit(kDefaultWaitMs);
    m_other.reset();
    if (m_counts) {
        // The counts are torn down only after the thread and the child are done with them.
        m_counts->~ListeningPeerCounts();
        ::munmap(m_counts, sizeof(ListeningPeerCounts));
    }
}

int ListeningPeer::port() const
{
    return m_counts ? m_counts->port.load() : 0;
}

int ListeningPeer::connections() const
{
    return m_counts ? m_counts->connections.load() : 0;
}

long long ListeningPeer::bytesReceived() const
{
    return m_counts ? m_counts->bytes.load() : 0;
}

} // namespace testsupport
