#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>

namespace vorlink {

// A TCP client socket of the link program's worker threads: the channel to the
// switching centre and, later, network printing. Plain IPv4 literals only (no
// name resolution), so a badly typed address never stalls on a resolver.
// Used by one thread at a time.
class CTcpIpClient {
public:
    // A connect that the centre neither accepts nor refuses gives up after this.
    static constexpr std::chrono::milliseconds kConnectTimeout{3000};
    // Bound for writing one piece when the peer does not read.
    static constexpr std::chrono::milliseconds kSendTimeout{5000};

    CTcpIpClient() = default;
    ~CTcpIpClient();
    CTcpIpClient(const CTcpIpClient&) = delete;
    CTcpIpClient& operator=(const CTcpIpClient&) = delete;

    // Disconnects first. The wait is cut short when stop becomes true.
    bool Connect(const QString& ipv4, int port, const std::atomic<bool>* stop = nullptr,
                 std::chrono::milliseconds timeout = kConnectTimeout);
    void Disconnect();
    // Ends the send side and leaves the socket open for the peer to finish.
    bool ShutdownSend();
    bool IsConnected() const { return m_connected; }
    // The socket, for a wait that also watches other handles; -1 when there is none.
    int Handle() const { return m_socket; }

    // Whether data or the peer's close waits, after at most the given wait.
    bool IsReadable(std::chrono::microseconds wait = std::chrono::microseconds(100)) const;
    // Up to maxBytes; 0 when the peer closed, -1 on an error.
    qsizetype Receive(QByteArray& into, qsizetype maxBytes);
    // Writes the whole piece unless the socket fails or the bound runs out;
    // returns the bytes written.
    qsizetype Send(const QByteArray& bytes, std::chrono::milliseconds bound = kSendTimeout);
    // One urgent (out-of-band) byte when one waits: 1 when taken, 0 when none, -1 on an error.
    int ReceiveUrgent(unsigned char& byte, std::chrono::microseconds wait = std::chrono::microseconds(10));
    bool SendUrgent(unsigned char byte);

private:
    int m_socket = -1;
    bool m_connected = false;
};

} // namespace vorlink
