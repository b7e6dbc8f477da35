#pragma once

#include "platform/holdingprocess.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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
    // The inode of the peer's socket, with its owner: which process holds it.
    std::uint64_t socketInode = 0;
};

// Where the table is read: the kernel's socket diagnostics, asked for the one
// socket, or the text tables under /proc, read whole. Any: the first, and the
// second where the first cannot be asked (a kernel built without it).
enum class TcpTable { Any, Diagnostics, ProcFiles };

// Looks the peer's socket up by the connection's two ends, exactly, as things are
// at the call: call it as the connection is accepted, before anything it sent is
// read. An IPv4 peer on an IPv6 socket (an IPv4-mapped address) is the same peer.
[[nodiscard]] TcpPeer tcpPeerOf(int connectedSocket, TcpTable source = TcpTable::Any);

// What the other end of a connection is to an account. Both ends of the module
// hub ask it: the hub of each module, each module of its hub.
enum class PeerAccount {
    Own,       // on this machine, under the account
    Foreign,   // on this machine, under another account
    Unknown,   // on this machine, but no process holds its socket: nobody's
    Elsewhere, // on another machine: no owner to ask, the settings decide
};
[[nodiscard]] PeerAccount accountOf(const TcpPeer& peer, uid_t account);

// The server's end of a connection this program made. A server on this machine
// that has not yet accepted the connection holds its end in no process, so it is
// asked again until it has, the server has closed it (ended), the wait has run out
// or stop is set. The caller sends nothing and obeys nothing until then.
struct ServerEnd {
    TcpPeer peer;
    bool ended = false;
};
[[nodiscard]] ServerEnd serverEndOf(int connectedSocket, std::chrono::milliseconds acceptWait,
                                    const std::atomic<bool>* stop = nullptr);

// Who listens for TCP connections on the port, on any of the machine's addresses:
// its account, and its process where this account may see it. Nothing when no
// listener is found (the port held by a socket that does not listen).
[[nodiscard]] std::optional<HoldingProcess> tcpListenerOn(int port);

} // namespace platform
