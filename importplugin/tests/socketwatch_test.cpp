#include "importplugin/odbc/socketwatch.h"

#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using ilquent::odbc::SocketWatch;
using namespace std::chrono_literals;

// A server that answers nothing unless told to send, and the client's end of its
// connection as the client's connect added it: over TCP on the loopback, or over a
// local socket, whose last data the kernel does not tell.
class Peer {
public:
    explicit Peer(bool tcp)
    {
        const std::vector<SocketWatch::Socket> before = SocketWatch::openSockets();
        if (tcp) {
            m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            EXPECT_EQ(::listen(m_listener, 1), 0);
            EXPECT_EQ(::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
            address_ = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
            const std::vector<SocketWatch::Socket> listening = SocketWatch::openSockets();
            client = ::socket(AF_INET, SOCK_STREAM, 0);
            EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            added = SocketWatch::added(listening, SocketWatch::openSockets());
            m_server = ::accept(m_listener, nullptr, nullptr);
        } else {
            int ends[2] = {-1, -1};
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
            client = ends[0];
            m_server = ends[1];
            for (const SocketWatch::Socket& socket : SocketWatch::added(before, SocketWatch::openSockets()))
                if (socket.fd == client)
                    added.push_back(socket);
        }
    }
    ~Peer()
    {
        for (const int fd : {client, m_server, m_listener})
            if (fd >= 0)
                ::close(fd);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    void send(const char* bytes) const { EXPECT_GT(::send(m_server, bytes, strlen(bytes), MSG_NOSIGNAL), 0); }

    int client = -1;
    std::vector<SocketWatch::Socket> added;
    QString address_;

private:
    int m_listener = -1;
    int m_server = -1;
};

// A call waiting on a server that answers nothing ends once the silence has passed:
// the socket is shut down and the watch says so. A server that keeps sending is
// never silent, however long the call, nor is one no call waits on.
TEST(SocketWatch, CutsACallWaitingOnASilentServerOnly)
{
    for (const bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "TCP" : "local socket");
        const Peer silent(tcp);
        ASSERT_EQ(silent.added.size(), 1u);
        EXPECT_EQ(silent.added[0].fd, silent.client);
        SocketWatch watch(silent.added, 300ms);
        EXPECT_EQ(watch.peer(), silent.address_);
        // Idle, the connection is no call's: nothing is cut.
        std::this_thread::sleep_for(600ms);
        EXPECT_FALSE(watch.silent());
        std::atomic<ssize_t> got{1};
        std::atomic<bool> ended{false};
        std::thread reader([&] {
            const SocketWatch::Call waiting(&watch);
            char byte = 0;
            got = ::recv(silent.client, &byte, 1, 0);
            ended = true;
        });
        const bool cut = testsupport::waitUntil([&] { return ended.load(); });
        EXPECT_TRUE(cut) << "the call never ended";
        if (!cut)
            ::shutdown(silent.client, SHUT_RDWR); // so that the thread can be joined
        reader.join();
        EXPECT_EQ(got.load(), 0);
        EXPECT_TRUE(watch.silent());

        const Peer talking(tcp);
        SocketWatch patient(talking.added, 3s);
        std::atomic<bool> stop{false};
        std::thread receiver([&] {
            const SocketWatch::Call waiting(&patient);
            char buffer[64];
            while (!stop && ::recv(talking.client, buffer, sizeof buffer, 0) > 0) {}
        });
        // Data every 50 ms for longer than the silence: the call waits all along, the server is heard.
        for (int i = 0; i < 80; ++i) {
            talking.send("row");
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_FALSE(patient.silent());
        stop = true;
        talking.send("end");
        receiver.join();
    }
}

} // namespace
