/*
 * Wraps one IPv4 TCP client socket. Connect opens it non-blocking so the handshake can be waited
 * on in short poll slices that notice a stop flag, then makes it blocking. Disconnect, called by
 * the destructor and at the start of Connect, shuts the write side and closes the descriptor.
 * ShutdownSend clears m_connected but keeps the descriptor, so Receive and IsReadable still work
 * while Send and the urgent calls return early.
 */
#include "link/channel/tcpipclient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vorlink {
namespace {

using Clock = std::chrono::steady_clock;

// Short slices so that a stop request is seen quickly while a connect waits.
constexpr int kConnectSliceMs = 100;

// The cast truncates, so 1500 microseconds becomes 1 ms and anything under 1000 becomes 0.
int waitMs(std::chrono::microseconds wait)
{
    // poll counts in milliseconds; a wait of a few microseconds is a mere look.
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
}

} // namespace

CTcpIpClient::~CTcpIpClient()
{
    Disconnect();
}

bool CTcpIpClient::Connect(const QString& ipv4, int port, const std::atomic<bool>* stop, std::chrono::milliseconds timeout)
{
    Disconnect();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Bad ports (0 or above 65535) and text that inet_pton cannot parse as dotted IPv4 are refused
    // before any socket exists, so nothing needs closing.
    if (port <= 0 || port > 0xFFFF || inet_pton(AF_INET, ipv4.toLatin1().constData(), &address.sin_addr) != 1)
        return false;
    address.sin_port = htons(quint16(port));

    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0)
        return false;
    int result = ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A non-blocking connect normally fails with EINPROGRESS; any other error skips the wait, and
    // result stays nonzero.
    if (result != 0 && errno == EINPROGRESS) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            // A stop or a poll error leaves result nonzero, so the socket is closed below and
            // false returned.
            if (stop && stop->load())
                break;
            pollfd fd{m_socket, POLLOUT, 0};
            const int ready = ::poll(&fd, 1, kConnectSliceMs);
            if (ready > 0) {
                int error = 0;
                socklen_t length = sizeof error;
                // POLLOUT also fires when the handshake fails, so SO_ERROR tells an accepted
                // connection from a refused one.
                if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                    result = 0;
                break;
            }
            if (ready < 0 && errno != EINTR)
                break;
            // The deadline is checked only after a full slice, so the wait may run up to about 100
            // ms past timeout.
            if (Clock::now() >= deadline)
                break;
        }
    }
    if (result != 0) {
        ::close(m_socket);
        m_socket = -1;
        return false;
    }
    // Blocking from here on; every wait is bounded by poll.
    ::fcntl(m_socket, F_SETFL, ::fcntl(m_socket, F_GETFL) & ~O_NONBLOCK);
    m_connected = true;
    return true;
}

void CTcpIpClient::Disconnect()
{
    if (m_socket < 0)
        return;
    if (m_connected)
        ::shutdown(m_socket, SHUT_WR);
    m_connected = false;
    ::close(m_socket);
    m_socket = -1;
}

bool CTcpIpClient::ShutdownSend()
{
    if (!m_connected)
        return false;
    ::shutdown(m_socket, SHUT_WR);
    m_connected = false;
    return true;
}

bool CTcpIpClient::IsReadable(std::chrono::microseconds wait) const
{
    if (m_socket < 0)
        return false;
    pollfd fd{m_socket, POLLIN, 0};
    // POLLHUP and POLLERR count as readable, so the next Receive reports the close or error.
    return ::poll(&fd, 1, waitMs(wait)) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR));
}

qsizetype CTcpIpClient::Receive(QByteArray& into, qsizetype maxBytes)
{
    if (m_socket < 0)
        return -1;
    into.resize(maxBytes);
    ssize_t got;
    do
        got = ::recv(m_socket, into.data(), size_t(maxBytes), 0);
    while (got < 0 && errno == EINTR);
    // On close or error the buffer ends up empty; only the return value tells the two apart.
    into.resize(got > 0 ? got : 0);
    return got;
}

qsizetype CTcpIpClient::Send(const QByteArray& bytes, std::chrono::milliseconds bound)
{
    if (!m_connected)
        return 0;
    const auto deadline = Clock::now() + bound;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t sent
            = ::send(m_socket, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            written += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd fd{m_socket, POLLOUT, 0};
        if (::poll(&fd, 1, int(left.count())) < 0 && errno != EINTR)
            break;
    }
    return written;
}

int CTcpIpClient::ReceiveUrgent(unsigned char& byte, std::chrono::microseconds wait)
{
    if (!m_connected)
        return 0;
    pollfd fd{m_socket, POLLPRI, 0};
    if (::poll(&fd, 1, waitMs(wait)) <= 0 || !(fd.revents & POLLPRI))
        return 0;
    const ssize_t got = ::recv(m_socket, &byte, 1, MSG_OOB | MSG_DONTWAIT);
    if (got == 1)
        return 1;
    // EINVAL, like EAGAIN, is treated as no urgent byte waiting rather than an error.
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINVAL) ? 0 : -1;
}

bool CTcpIpClient::SendUrgent(unsigned char byte)
{
    return m_connected && ::send(m_socket, &byte, 1, MSG_OOB | MSG_NOSIGNAL) == 1;
}

} // namespace vorlink
