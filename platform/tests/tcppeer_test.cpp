#include "platform/tcppeer.h"

#include "platform/ownedfd.h"
#include "testsupport/boundedio.h"
#include "testsupport/otheraccount.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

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
