#include "workstation/core/hub/tcpipsockets.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace workstation {

namespace {
// Windows read the old option value as 1 ms; keep that short receive wait.
constexpr int kReceiveTimeoutMicroseconds = 1000;

// A peer that vanished without a word (a LAN machine switched off) is found dead
// within about 30 seconds, and whatever it held on the hub is freed.
constexpr int kKeepAliveIdleSeconds = 10;
constexpr int kKeepAliveIntervalSeconds = 5;
constexpr int kKeepAliveProbes = 4;
constexpr unsigned kUnacknowledgedLimitMs = 30000;

void keepAlive(int socket)
{
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleSeconds, sizeof kKeepAliveIdleSeconds);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalSeconds, sizeof kKeepAliveIntervalSeconds);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof kKeepAliveProbes);
    // Keep-alive probes stop while sent data waits unacknowledged; this ends that case too.
    ::setsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUnacknowledgedLimitMs, sizeof kUnacknowledgedLimitMs);
}

bool receiveTimeout(int socket)
{
    timeval timeout{};
    timeout.tv_usec = kReceiveTimeoutMicroseconds;
    return ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
}

std::string addressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) ? std::string(text) : std::string();
}
} // namespace

CTcpIpBase::CTcpIpBase() = default;

CTcpIpBase::~CTcpIpBase()
{
    CloseSocket();
}

bool CTcpIpBase::CloseSocket()
{
    if (m_socket != kInvalidSocket) {
        ::close(m_socket);
        m_socket = kInvalidSocket;
    }
    return true;
}

bool CTcpIpBase::Listen(int port, std::uint32_t address)
{
    CloseSocket();
    // Close-on-exec: module programs started by the workstation must not
    // inherit the hub's listening socket.
    // Non-blocking: several connects are accepted in one pass until none is left.
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket == kInvalidSocket)
        return false;
    const int reuse = 1;
    if (::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0)
        return false;
    m_address = {};
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(static_cast<std::uint16_t>(port & 0xFFFF));
    m_address.sin_addr.s_addr = htonl(address);
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address) != 0)
        return false;
    // Set once here: every accepted socket inherits them, and a connect flood
    // costs the hub six system calls a connection fewer.
    receiveTimeout(m_socket);
    keepAlive(m_socket);
    return ::listen(m_socket, kListenBacklog) == 0;
}

int CTcpIpBase::Send(const void* bytes, int length)
{
    // MSG_NOSIGNAL: a module that vanished must not kill the workstation.
    return static_cast<int>(::send(m_socket, bytes, static_cast<std::size_t>(length), MSG_NOSIGNAL));
}

int CTcpIpBase::Recv(void* buffer, int size)
{
    return static_cast<int>(::recv(m_socket, buffer, static_cast<std::size_t>(size), 0));
}

int CTcpIpBase::localPort() const
{
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (m_socket == kInvalidSocket || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    return ntohs(bound.sin_port);
}

CTcpIpClient::~CTcpIpClient()
{
    Disconnect();
}

void CTcpIpClient::disconnectLocked()
{
    if (m_connected.exchange(0) != 0 && m_socket != kInvalidSocket)
        ::shutdown(m_socket, SHUT_WR);
    CloseSocket();
}

bool CTcpIpClient::Disconnect()
{
    std::lock_guard lock(m_lock);
    disconnectLocked();
    return true;
}

bool CTcpIpClient::TakeAccepted(CTcpIpServer& server)
{
    std::lock_guard lock(m_lock);
    disconnectLocked();
    if (server.m_accepted == kInvalidSocket)
        return false;
    m_socket = server.m_accepted;
    server.m_accepted = kInvalidSocket;
    m_address = server.m_peer; // the receive timeout and keep-alive come from the listener
    ++m_generation;
    m_connected = 1;
    return true;
}

void CTcpIpClient::Shut()
{
    std::lock_guard lock(m_lock);
    if (m_connected.load() != 0 && m_socket != kInvalidSocket)
        ::shutdown(m_socket, SHUT_RDWR);
}

std::string CTcpIpClient::peerAddressText() const
{
    return addressText(m_address);
}

CTcpIpServer::~CTcpIpServer()
{
    DropAccepted();
}

bool CTcpIpServer::Accept()
{
    DropAccepted();
    socklen_t length = sizeof m_peer;
    m_accepted = ::accept4(m_socket, reinterpret_cast<sockaddr*>(&m_peer), &length, SOCK_CLOEXEC);
    if (m_accepted < 0)
        m_accepted = kInvalidSocket;
    return m_accepted != kInvalidSocket;
}

std::string CTcpIpServer::acceptedPeerText() const
{
    return addressText(m_peer);
}

void CTcpIpServer::DropAccepted()
{
    if (m_accepted != kInvalidSocket) {
        ::close(m_accepted);
        m_accepted = kInvalidSocket;
    }
}

} // namespace workstation
