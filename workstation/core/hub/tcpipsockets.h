#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace workstation {

// A socket handle (-1 = none) and one IPv4 address.
class CTcpIpBase {
public:
    static constexpr int kInvalidSocket = -1;
    // The kernel's usual ceiling (net.core.somaxconn): under a connect flood the
    // connects the hub has not yet taken wait here, and one that finds the queue
    // full is dropped and tried again only a second later.
    static constexpr int kListenBacklog = 4096;

    CTcpIpBase();
    virtual ~CTcpIpBase();
    CTcpIpBase(const CTcpIpBase&) = delete;
    CTcpIpBase& operator=(const CTcpIpBase&) = delete;

    bool CloseSocket();
    // Listens on the low 16 bits of `port` at `address` (any address by default).
    // On a failure after the socket was opened the socket stays open.
    bool Listen(int port, std::uint32_t address = INADDR_ANY);
    int Send(const void* bytes, int length);
    int Recv(void* buffer, int size);

    int socketHandle() const { return m_socket; }
    // The port the socket is bound to (the chosen one after Listen on port 0).
    int localPort() const;

protected:
    int m_socket = kInvalidSocket;
    sockaddr_in m_address{};
};

// A connected TCP endpoint.
class CTcpIpClient : public CTcpIpBase {
public:
    CTcpIpClient() = default;
    ~CTcpIpClient() override;

    // Shuts the sending side down and closes the socket.
    bool Disconnect();
    // Moves the server's accepted socket into this object; false when there is none.
    bool TakeAccepted(class CTcpIpServer& server);
    bool IsConnected() const { return m_connected.load() != 0; }
    // Ends the connection in both directions but leaves closing the socket to the
    // thread that polls it, which then sees it end as any other.
    void Shut();
    // The peer's IPv4 address as text ("127.0.0.1").
    std::string peerAddressText() const;
    // Counts the connections this object has taken: a sender that noted it sends
    // only while the same connection is still here, never to a later one.
    std::uint64_t generation() const { return m_generation.load(); }

protected:
    // Serialises sending with closing, so a send never writes to a socket
    // number that the receiving thread has just closed (and may reuse).
    std::mutex m_lock;
    std::atomic<int> m_connected{0};
    std::atomic<std::uint64_t> m_generation{0};

private:
    void disconnectLocked();
};

// The listening socket and the accepted connection waiting for a slot.
class CTcpIpServer : public CTcpIpBase {
public:
    CTcpIpServer() = default;
    ~CTcpIpServer() override;

    bool Accept();
    void DropAccepted();
    int acceptedSocket() const { return m_accepted; }
    // The address of the last accepted peer as text.
    std::string acceptedPeerText() const;

private:
    friend class CTcpIpClient;
    sockaddr_in m_peer{};
    int m_accepted = kInvalidSocket;
};

} // namespace workstation
