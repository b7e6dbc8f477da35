#include "platform/tcppeer.h"

#include "platform/ownedfd.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// One end of a connection: family, address in network order, port in network order.
struct SocketEnd {
    int family = AF_UNSPEC;
    std::array<std::uint32_t, 4> address{};
    std::uint16_t port = 0;

    bool operator==(const SocketEnd&) const = default;
};

// An IPv4-mapped IPv6 address is the IPv4 peer it maps: the table may show the
// peer's socket in either form.
SocketEnd socketEnd(const sockaddr_storage& storage)
{
    SocketEnd end;
    if (storage.ss_family == AF_INET) {
        const auto& in4 = reinterpret_cast<const sockaddr_in&>(storage);
        end.family = AF_INET;
        end.address[0] = in4.sin_addr.s_addr;
        end.port = in4.sin_port;
    } else if (storage.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
        end.port = in6.sin6_port;
        if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
            end.family = AF_INET;
            std::memcpy(&end.address[0], &in6.sin6_addr.s6_addr[12], 4);
        } else {
            end.family = AF_INET6;
            std::memcpy(end.address.data(), &in6.sin6_addr, sizeof in6.sin6_addr);
        }
    }
    return end;
}

SocketEnd socketEnd(int family, const std::uint32_t (&address)[4], std::uint16_t port)
{
    sockaddr_storage storage{};
    if (family == AF_INET) {
        auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
        in4.sin_family = AF_INET;
        in4.sin_port = port;
        in4.sin_addr.s_addr = address[0];
    } else if (family == AF_INET6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = port;
        std::memcpy(&in6.sin6_addr, address, sizeof in6.sin6_addr);
    }
    return socketEnd(storage);
}

// Whether the address is one of this machine's: only those can be bound to.
bool isOwnAddress(const SocketEnd& end)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (end.family == AF_INET) {
        auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
        in4.sin_family = AF_INET;
        in4.sin_addr.s_addr = end.address[0];
        length = sizeof in4;
    } else if (end.family == AF_INET6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
        in6.sin6_family = AF_INET6;
        std::memcpy(&in6.sin6_addr, end.address.data(), sizeof in6.sin6_addr);
        length = sizeof in6;
    } else {
        return false;
    }
    const OwnedFd probe(::socket(end.family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    return probe.get() >= 0 && ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&storage), length) == 0;
}

// States in which a socket is still a process's end of this very connection; a
// listener, a closed or a time-wait entry is not (the last shows no owner at all).
bool isConnectionState(unsigned state)
{
    switch (state) {
    case TCP_ESTABLISHED:
    case TCP_FIN_WAIT1:
    case TCP_FIN_WAIT2:
    case TCP_CLOSE_WAIT:
    case TCP_LAST_ACK:
    case TCP_CLOSING:
        return true;
    default:
        return false;
    }
}

// The owner of the socket whose own end is `peer` and whose far end is `local`,
// asked of the kernel by exactly those ends (not a scan of the whole table, which
// a flood of connects would make long).
std::optional<uid_t> ownerOf(const SocketEnd& peer, const SocketEnd& local)
{
    const OwnedFd diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (diag.get() < 0)
        return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = static_cast<std::uint8_t>(peer.family);
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = ~0U;
    ask.request.id.idiag_sport = peer.port;
    ask.request.id.idiag_dport = local.port;
    std::memcpy(ask.request.id.idiag_src, peer.address.data(), sizeof ask.request.id.idiag_src);
    std::memcpy(ask.request.id.idiag_dst, local.address.data(), sizeof ask.request.id.idiag_dst);
    ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.get(), &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel)
        != static_cast<ssize_t>(sizeof ask))
        return std::nullopt;
    // The kernel answers within the send; never wait here.
    alignas(nlmsghdr) std::array<unsigned char, 8192> answer{};
    const ssize_t got = ::recv(diag.get(), answer.data(), answer.size(), MSG_DONTWAIT);
    if (got < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(inet_diag_msg))))
        return std::nullopt;
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer.data());
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len > static_cast<std::uint32_t>(got)
        || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return std::nullopt;
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    // A lookup that finds no connection may fall back on a listener or a time-wait
    // entry: only the very connection, still held by a process, names its owner.
    if (socketEnd(found->idiag_family, found->id.idiag_src, found->id.idiag_sport) != peer
        || socketEnd(found->idiag_family, found->id.idiag_dst, found->id.idiag_dport) != local
        || !isConnectionState(found->idiag_state) || found->idiag_inode == 0)
        return std::nullopt;
    return static_cast<uid_t>(found->idiag_uid);
}

} // namespace

TcpPeer tcpPeerOf(int connectedSocket)
{
    sockaddr_storage localAddress{};
    sockaddr_storage peerAddress{};
    socklen_t localLength = sizeof localAddress;
    socklen_t peerLength = sizeof peerAddress;
    if (::getsockname(connectedSocket, reinterpret_cast<sockaddr*>(&localAddress), &localLength) != 0
        || ::getpeername(connectedSocket, reinterpret_cast<sockaddr*>(&peerAddress), &peerLength) != 0) {
        // A connection that has ended already: nobody's, wherever it came from.
        return TcpPeer{true, std::nullopt};
    }
    const SocketEnd local = socketEnd(localAddress);
    const SocketEnd peer = socketEnd(peerAddress);
    if (peer.family != local.family || peer.family == AF_UNSPEC)
        return TcpPeer{true, std::nullopt};
    TcpPeer result;
    result.owner = ownerOf(peer, local);
    result.onThisMachine = result.owner.has_value() || isOwnAddress(peer);
    return result;
}

} // namespace platform
