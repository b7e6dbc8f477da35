#include "platform/tcppeer.h"

#include "platform/ownedfd.h"
#include "testsupport/boundedio.h"
#include "testsupport/listeningpeer.h"
#include "testsupport/otheraccount.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using platform::OwnedFd;

// A listener on 127.0.0.1 at a port of the kernel's choosing.
struct PeerListener {
    OwnedFd socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    int port = 0;

    PeerListener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(socket.get(), 8) == 0
            && ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    OwnedFd accept() const { return OwnedFd(testsupport::acceptWithin(socket.get())); }
};

enum class PeerKind { Ipv4, Ipv4FromAnotherLoopbackAddress, Ipv6MappedIpv4 };

// Connects to the listener the way the kind says; -1 when it could not.
int connectAs(int port, PeerKind kind)
{
    if (kind == PeerKind::Ipv6MappedIpv4) {
        const int s = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr);
        if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
            return s;
        if (s >= 0)
            ::close(s);
        return -1;
    }
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (kind == PeerKind::Ipv4FromAnotherLoopbackAddress) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
        if (::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            ::close(s);
            return -1;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return s;
    if (s >= 0)
        ::close(s);
    return -1;
}

// Both ways of reading the table must name the same owner.
constexpr platform::TcpTable kTables[] = {platform::TcpTable::Diagnostics, platform::TcpTable::ProcFiles};

} // namespace

// However the peer's socket was made, the one that holds it is named.
TEST(TcpPeer, PeerOnThisMachineIsNamedWithTheAccountThatHoldsIt)
{
    const PeerListener listener;
    ASSERT_NE(listener.port, 0);
    for (const PeerKind kind : {PeerKind::Ipv4, PeerKind::Ipv4FromAnotherLoopbackAddress, PeerKind::Ipv6MappedIpv4}) {
        SCOPED_TRACE(int(kind));
        const OwnedFd client(connectAs(listener.port, kind));
        ASSERT_GE(client.get(), 0) << std::strerror(errno);
        const OwnedFd accepted = listener.accept();
        ASSERT_GE(accepted.get(), 0);
        for (const platform::TcpTable table : kTables) {
            SCOPED_TRACE(int(table));
            const platform::TcpPeer peer = platform::tcpPeerOf(accepted.get(), table);
            EXPECT_TRUE(peer.onThisMachine);
            ASSERT_TRUE(peer.owner.has_value());
            EXPECT_EQ(*peer.owner, ::geteuid());
        }
    }
}

// A peer whose process closed its socket before it was looked up has no owner
// (the socket lingers in the table, without one): it is nobody's, not the
// account the table shows for a socket no process holds.
TEST(TcpPeer, PeerClosedBeforeTheLookupIsNobodys)
{
    const PeerListener listener;
    ASSERT_NE(listener.port, 0);
    {
        const OwnedFd client(connectAs(listener.port, PeerKind::Ipv4));
        ASSERT_GE(client.get(), 0);
    }
    const OwnedFd accepted = listener.accept();
    ASSERT_GE(accepted.get(), 0);
    for (const platform::TcpTable table : kTables) {
        SCOPED_TRACE(int(table));
        const platform::TcpPeer peer = platform::tcpPeerOf(accepted.get(), table);
        EXPECT_TRUE(peer.onThisMachine);
        EXPECT_FALSE(peer.owner.has_value()) << *peer.owner;
    }
}

// A process of another account is named with that account, never this one.
TEST(TcpPeer, AnotherAccountsPeerIsNamedWithItsAccount)
{
    const PeerListener listener;
    ASSERT_NE(listener.port, 0);
    int hold[2];
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    const int port = listener.port;
    const int holdRead = hold[0];
    testsupport::OtherAccountProcess other([port, holdRead] {
        const int s = connectAs(port, PeerKind::Ipv4);
        if (s < 0)
            return 1;
        // Holds the connection until the test has looked.
        char byte = 0;
        return testsupport::readWithin(holdRead, &byte, 1) >= 0 ? 0 : 2;
    });
    ::close(hold[0]);
    const OwnedFd letGo(hold[1]);
    if (!other.started())
        GTEST_SKIP() << "cannot run a process of another account: " << other.whyNot();
    const OwnedFd accepted = listener.accept();
    ASSERT_GE(accepted.get(), 0);
    for (const platform::TcpTable table : kTables) {
        SCOPED_TRACE(int(table));
        const platform::TcpPeer peer = platform::tcpPeerOf(accepted.get(), table);
        EXPECT_TRUE(peer.onThisMachine);
        ASSERT_TRUE(peer.owner.has_value());
        EXPECT_EQ(*peer.owner, other.uid());
    }
}

namespace {

// What keeps the lookup from being made, as a peer of another account (or the
// machine's state) can bring it about at the moment a connection is accepted.
enum class Starved {
    // Every UDP port of the local range held on the peer's address: a plain
    // bind to that address, port 0, finds no port.
    UdpPortsOnThePeersAddress,
    // The process has no file descriptor left for one more socket or file.
    FileDescriptors,
};

bool bringLoopbackUp()
{
    const OwnedFd s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (s.get() < 0 || ::ioctl(s.get(), SIOCGIFFLAGS, &request) != 0)
        return false;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    return ::ioctl(s.get(), SIOCSIFFLAGS, &request) == 0;
}

// Runs in a forked child, in a network namespace of its own (nothing else on the
// machine loses a port): 0 when the closed peer from 127.0.0.2 is still told to
// be on this machine, 10 when it is taken for a peer elsewhere, other codes when
// the setting up failed.
int lookUpStarved(Starved starved)
{
    if (::unshare(CLONE_NEWNET) != 0 || !bringLoopbackUp())
        return 2;
    // The namespace's own range, narrowed so a handful of sockets hold it all.
    {
        const int range = ::open("/proc/sys/net/ipv4/ip_local_port_range", O_WRONLY | O_CLOEXEC);
        const char text[] = "40000 40007";
        if (range < 0 || ::write(range, text, sizeof text - 1) != ssize_t(sizeof text - 1))
            return 3;
        ::close(range);
    }
    const PeerListener listener;
    if (listener.port == 0)
        return 4;
    {
        const OwnedFd client(connectAs(listener.port, PeerKind::Ipv4FromAnotherLoopbackAddress));
        if (client.get() < 0)
            return 5;
    } // closed before it is looked up: its owner cannot be found
    const OwnedFd accepted = listener.accept();
    if (accepted.get() < 0)
        return 6;
    std::vector<OwnedFd> held;
    if (starved == Starved::UdpPortsOnThePeersAddress) {
        for (int port = 40000; port <= 40007; ++port) {
            OwnedFd s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(static_cast<std::uint16_t>(port));
            ::inet_pton(AF_INET, "127.0.0.2", &at.sin_addr);
            if (::bind(s.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
                return 7;
            held.push_back(std::move(s));
        }
    } else {
        const int lowestFree = ::dup(0);
        if (lowestFree < 0)
            return 8;
        ::close(lowestFree);
        const rlimit none{rlim_t(lowestFree), rlim_t(lowestFree)};
        if (::setrlimit(RLIMIT_NOFILE, &none) != 0)
            return 9;
    }
    for (const platform::TcpTable table : kTables) {
        if (!platform::tcpPeerOf(accepted.get(), table).onThisMachine)
            return 10;
    }
    return 0;
}

} // namespace

// A peer of this machine stays one whatever keeps its owner from being looked up:
// taken for a peer elsewhere, it would be let through by the allowed addresses
// (127.0.0.1 in the demo) with no owner at all.
TEST(TcpPeer, PeerOfThisMachineIsToldSoWhenTheLookupIsStarved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a network namespace of its own";
    for (const Starved starved : {Starved::UdpPortsOnThePeersAddress, Starved::FileDescriptors}) {
        SCOPED_TRACE(int(starved));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(lookUpStarved(starved));
        int status = 0;
        pid_t done = 0;
        for (int waited = 0; waited < 10000 && (done = ::waitpid(child, &status, WNOHANG)) == 0; waited += 10)
            ::usleep(10000);
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the lookup did not end within 10 s";
        }
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2)
            GTEST_SKIP() << "no network namespace of its own here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 10 ? "taken for a peer elsewhere" : "not set up");
    }
}

// Whoever holds a port the hub wanted is named: the listener's account, and its
// process (this test, as root, sees every process's descriptors).
TEST(TcpPeer, ListenerOnAPortIsNamedWithItsAccountAndProcess)
{
    const testsupport::ListeningPeer other({testsupport::ListeningPeer::Account::Other, {}, false});
    if (!other.started())
        GTEST_SKIP() << other.whyNot();
    const std::optional<platform::HoldingProcess> listener = platform::tcpListenerOn(other.port());
    ASSERT_TRUE(listener.has_value());
    EXPECT_EQ(listener->account, other.uid());
    EXPECT_EQ(listener->pid, other.pid());
    const PeerListener ours;
    ASSERT_NE(ours.port, 0);
    const std::optional<platform::HoldingProcess> own = platform::tcpListenerOn(ours.port);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->pid, ::getpid());
}
