#include "platform/tcppeer.h"

#include "platform/files.h"
#include "platform/ownedfd.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>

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
    // Told apart only by the kernel's "not available": any other failure (no
    // descriptor left, no port) says nothing, and a peer that cannot be placed
    // elsewhere is taken to be here, where it has to have an owner.
    const OwnedFd probe(::socket(end.family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (probe.get() < 0)
        return true;
    const int noPort = 1; // the address alone is asked: no port is taken for it
    if (::setsockopt(probe.get(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &noPort, sizeof noPort) != 0)
        return true;
    return ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&storage), length) == 0 || errno != EADDRNOTAVAIL;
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

// The owner of a socket the table shows held by a process, with the socket's inode.
struct Owner {
    uid_t uid = 0;
    std::uint64_t inode = 0;
};

// What a table said of the peer's socket: nothing when it could not be asked.
struct Lookup {
    bool answered = false;
    std::optional<Owner> owner;
};

// Only the very connection, still held by a process, names its owner: a lookup
// that finds no connection may fall back on a listener or a time-wait entry on the
// same port, and a socket its process has closed shows no owner of its own.
std::optional<Owner> ownerIfConnection(const SocketEnd& ownEnd, const SocketEnd& farEnd, const SocketEnd& peer,
                                       const SocketEnd& local, unsigned state, std::uint64_t inode, uid_t uid)
{
    if (ownEnd != peer || farEnd != local || !isConnectionState(state) || inode == 0)
        return std::nullopt;
    return Owner{uid, inode};
}

// Asked of the kernel's socket diagnostics by exactly the connection's two ends
// (not a scan of the whole table, which a flood of connects would make long).
Lookup askDiagnostics(const SocketEnd& peer, const SocketEnd& local)
{
    const OwnedFd diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (diag.get() < 0)
        return {};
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
        return {};
    // The kernel answers within the send; never wait here.
    alignas(nlmsghdr) std::array<unsigned char, 8192> answer{};
    const ssize_t got = ::recv(diag.get(), answer.data(), answer.size(), MSG_DONTWAIT);
    if (got < static_cast<ssize_t>(NLMSG_LENGTH(0)))
        return {};
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer.data());
    if (header->nlmsg_len > static_cast<std::uint32_t>(got))
        return {};
    if (header->nlmsg_type == NLMSG_ERROR && header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
        // No such socket is an answer; any other error says the kernel could not be asked.
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
        return {error->error == -ENOENT, std::nullopt};
    }
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return {};
    const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    return {true,
            ownerIfConnection(socketEnd(found->idiag_family, found->id.idiag_src, found->id.idiag_sport),
                              socketEnd(found->idiag_family, found->id.idiag_dst, found->id.idiag_dport), peer, local,
                              found->idiag_state, found->idiag_inode, static_cast<uid_t>(found->idiag_uid))};
}

// The whole of a file under /proc, which tells no size before it is read.
std::optional<std::string> readProcFile(const char* path)
{
    // Far above any machine's count of sockets (some 150 bytes each).
    constexpr std::size_t kTableCap = std::size_t(64) << 20;
    // Its size shows as 0: the cap is kept while reading.
    const RegularFile file = openRegularFile(QString::fromLatin1(path), qint64(kTableCap));
    if (!file.ok())
        return std::nullopt;
    std::string text;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(file.fd.get(), buffer.data(), buffer.size());
        if (got == 0)
            return text;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || text.size() + std::size_t(got) > kTableCap)
            return std::nullopt;
        text.append(buffer.data(), std::size_t(got));
    }
}

// One end as the table writes it: "0100007F:1F90" (IPv4, the address's bytes as
// the machine holds them) or 32 hex digits for IPv6, four such words.
std::optional<SocketEnd> tableEnd(const std::string& text, int family)
{
    const std::size_t words = family == AF_INET ? 1 : 4;
    if (text.size() != words * 8 + 5 || text[words * 8] != ':')
        return std::nullopt;
    std::uint32_t address[4] = {};
    for (std::size_t i = 0; i < words; ++i) {
        const std::string word = text.substr(i * 8, 8);
        char* rest = nullptr;
        address[i] = static_cast<std::uint32_t>(std::strtoul(word.c_str(), &rest, 16));
        if (*rest != '\0')
            return std::nullopt;
    }
    char* rest = nullptr;
    const unsigned long port = std::strtoul(text.c_str() + words * 8 + 1, &rest, 16);
    if (*rest != '\0' || port > 0xFFFF)
        return std::nullopt;
    return socketEnd(family, address, htons(static_cast<std::uint16_t>(port)));
}

// One socket as a table row shows it.
struct TableRow {
    SocketEnd ownEnd;
    SocketEnd farEnd;
    unsigned state = 0;
    uid_t uid = 0;
    std::uint64_t inode = 0;
};

// Hands every row of the text tables under /proc (/proc/net/tcp and tcp6, the
// first skipped for an IPv6 peer) to take until it says it has found its row;
// false when neither table could be read.
template<typename Take>
bool readTableRows(bool ipv4Table, Take&& take)
{
    // An IPv4 peer may hold an IPv6 socket, listed in tcp6 with a mapped address.
    const std::pair<const char*, int> tables[] = {{"/proc/net/tcp", AF_INET}, {"/proc/net/tcp6", AF_INET6}};
    bool answered = false;
    for (const auto& [path, family] : tables) {
        if (!ipv4Table && family == AF_INET)
            continue;
        const std::optional<std::string> text = readProcFile(path);
        if (!text)
            continue;
        answered = true;
        std::istringstream lines(*text);
        std::string line;
        std::getline(lines, line); // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, ownEnd, farEnd, state, queues, timer, retransmits, timeout;
            unsigned long uid = 0;
            std::uint64_t inode = 0;
            if (!(fields >> slot >> ownEnd >> farEnd >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
                continue;
            const auto own = tableEnd(ownEnd, family);
            const auto far = tableEnd(farEnd, family);
            if (!own || !far)
                continue;
            const unsigned stateCode = static_cast<unsigned>(std::strtoul(state.c_str(), nullptr, 16));
            if (take(TableRow{*own, *far, stateCode, static_cast<uid_t>(uid), inode}))
                return true;
        }
    }
    return answered;
}

// The same from the text tables, for a kernel whose socket diagnostics cannot be asked.
Lookup readTables(const SocketEnd& peer, const SocketEnd& local)
{
    Lookup lookup;
    lookup.answered = readTableRows(peer.family != AF_INET6, [&](const TableRow& row) {
        lookup.owner = ownerIfConnection(row.ownEnd, row.farEnd, peer, local, row.state, row.inode, row.uid);
        return lookup.owner.has_value();
    });
    return lookup;
}

} // namespace

TcpPeer tcpPeerOf(int connectedSocket, TcpTable source)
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
    Lookup lookup = source == TcpTable::Diagnostics || source == TcpTable::Any ? askDiagnostics(peer, local) : Lookup{};
    if (!lookup.answered && source != TcpTable::Diagnostics)
        lookup = readTables(peer, local);
    TcpPeer result;
    if (lookup.owner) {
        result.owner = lookup.owner->uid;
        result.socketInode = lookup.owner->inode;
    }
    result.onThisMachine = result.owner.has_value() || isOwnAddress(peer);
    return result;
}

PeerAccount accountOf(const TcpPeer& peer, uid_t account)
{
    if (!peer.onThisMachine)
        return PeerAccount::Elsewhere;
    if (!peer.owner)
        return PeerAccount::Unknown;
    return *peer.owner == account ? PeerAccount::Own : PeerAccount::Foreign;
}

ServerEnd serverEndOf(int connectedSocket, std::chrono::milliseconds acceptWait, const std::atomic<bool>* stop)
{
    using Clock = std::chrono::steady_clock;
    // Short at first: a server that is there takes the connection at once.
    constexpr std::chrono::milliseconds kFirstLook{1};
    constexpr std::chrono::milliseconds kLongestLook{50};
    const auto deadline = Clock::now() + acceptWait;
    std::chrono::milliseconds look = kFirstLook;
    for (;;) {
        ServerEnd end{tcpPeerOf(connectedSocket), false};
        if (accountOf(end.peer, 0) != PeerAccount::Unknown)
            return end;
        // No process holds the server's end: not accepted yet, or closed already.
        // The wait ends early when the server closes (its data never ends it).
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || (stop && stop->load()))
            return end;
        pollfd closed{connectedSocket, POLLRDHUP, 0};
        const int ready = ::poll(&closed, 1, static_cast<int>(std::min(look, left).count()));
        if (ready > 0) {
            end.ended = true;
            return end;
        }
        look = std::min(look * 2, kLongestLook);
    }
}

std::optional<HoldingProcess> tcpListenerOn(int port)
{
    std::optional<HoldingProcess> listener;
    readTableRows(true, [&](const TableRow& row) {
        if (row.state != TCP_LISTEN || ntohs(row.ownEnd.port) != port || row.inode == 0)
            return false;
        listener = HoldingProcess{processHoldingSocket(row.inode), row.uid, true};
        return true;
    });
    return listener;
}

} // namespace platform
