#pragma once

#include <sys/types.h>

#include <optional>

namespace platform {

// Who holds the other end of a connected TCP socket. Any account on the machine
// reaches a loopback port, so the address alone says nothing of who speaks; the
// kernel's table of TCP sockets names the account that made the peer's socket,
// which that account can neither change nor lend.
struct TcpPeer {
    // The peer's address is one of this machine's own (loopback included).
    bool onThisMachine = false;
    // The account owning the peer's socket. None for a peer elsewhere, and for one
    // here whose socket the table does not show open (closed already, its port
    // since taken by another, the table unreadable): such a peer is nobody's.
    std::optional<uid_t> owner;
};

// Where the table is read: the kernel's socket diagnostics, asked for the one
// socket, or the text tables under /proc, read whole. Any: the first, and the
// second where the first cannot be asked (a kernel built without it).
enum class TcpTable { Any, Diagnostics, ProcFiles };

// Looks the peer's socket up by the connection's two ends, exactly, as things are
// at the call: call it as the connection is accepted, before anything it sent is
// read. An IPv4 peer on an IPv6 socket (an IPv4-mapped address) is the same peer.
[[nodiscard]] TcpPeer tcpPeerOf(int connectedSocket, TcpTable source = TcpTable::Any);

} // namespace platform
