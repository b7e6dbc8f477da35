/*
 * Runs a loopback MySQL-protocol peer on one thread. run() waits on the listening socket and an
 * eventfd, accepts one client at a time and hands it to serve(), which plays the greeting, the
 * optional method switch, the OK and then the statement loop the Script sets. readPacket() and
 * writePacket() frame each payload with a three-byte little-endian length and a sequence byte, and
 * every byte read is appended to m_received under the mutex the accessors also take. Writing to
 * the eventfd wakes every poll in the thread, so the destructor can stop it and join.
 */
#include "testsupport/fakemysqlserver.h"

#include "testsupport/network.h"
#include "testsupport/wait.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace testsupport {
namespace {

// Capability bits of the greeting: a 4.1 server with plug-in logins, local files
// and several statements a query; TLS (0x800) is not offered.
constexpr quint32 kCapabilities
    = 0x1 | 0x2 | 0x4 | 0x8 | 0x80 | 0x200 | 0x2000 | 0x8000 | 0x10000 | 0x20000 | 0x40000 | 0x80000 | 0x100000 | 0x200000;
constexpr char kScramble[] = "0123456789abcdefghij"; // 20 bytes, the login's challenge
constexpr char kComQuit = 0x01;
constexpr char kComQuery = 0x03;
constexpr char kLocalFileRequest = char(0xfb);
constexpr char kAuthSwitch = char(0xfe);

void appendLittleEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

// The single reply payload used after the login and for every statement not answered with a file
// request.
QByteArray okPacket()
{
    return QByteArray("\x00\x00\x00\x02\x00\x00\x00", 7);
}

} // namespace

std::vector<FakeMySqlServer::Script> FakeMySqlServer::passwordTakingScripts()
{
    // Each entry fills greetingMethod, switchTo, switchData and askForFile in that order; sizeof
    // kScramble counts its NUL, so the two key-based switches send 21 bytes of data.
    return {
        {"mysql_native_password", "mysql_clear_password", {}, {}},
        {"mysql_clear_password", {}, {}, {}},
        {"mysql_native_password", "dialog", "\x04Password: ", {}},
        {"mysql_native_password", "sha256_password", QByteArray(kScramble, sizeof kScramble), {}},
        {"mysql_native_password", "caching_sha2_password", QByteArray(kScramble, sizeof kScramble), {}},
    };
}

FakeMySqlServer::FakeMySqlServer(Script script)
    : m_script(std::move(script))
    , m_stop(::eventfd(0, EFD_CLOEXEC))
{
    // If bind or listen fails, m_listener stays -1, listening() is false and no thread starts.
    m_port = freePort();
    platform::OwnedFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener.get(), 8) != 0)
        return;
    m_listener = std::move(listener);
    m_thread = std::thread([this] { run(); });
}

FakeMySqlServer::~FakeMySqlServer()
{
    const std::uint64_t one = 1;
    // Makes the eventfd readable, which ends run() at its next poll or makes readPacket() give up,
    // so the join returns.
    [[maybe_unused]] const ssize_t written = ::write(m_stop.get(), &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
}

// Copies of their own: a shared buffer would be freed by whichever thread lets it
// go last, inside Qt, where ThreadSanitizer sees no ordering with the server's appends.
QByteArray FakeMySqlServer::received() const
{
    std::lock_guard lock(m_mutex);
    return QByteArray(m_received.constData(), m_received.size());
}

QByteArray FakeMySqlServer::fileSent() const
{
    std::lock_guard lock(m_mutex);
    return QByteArray(m_fileSent.constData(), m_fileSent.size());
}

bool FakeMySqlServer::fileAnswered() const
{
    std::lock_guard lock(m_mutex);
    return m_fileAnswered;
}

void FakeMySqlServer::run()
{
    for (;;) {
        pollfd watched[2] = {{m_listener.get(), POLLIN, 0}, {m_stop.get(), POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0)
            continue;
        if (watched[1].revents & POLLIN)
            return;
        platform::OwnedFd client(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.get() < 0)
            continue;
        ++m_connections;
        // Clients are served one after another on this thread; a second one waits in the listen
        // backlog until serve() returns.
        serve(client.get());
        ++m_ended;
    }
}

// A packet from the client, kept whole; false at its end, on the stop or past the wait.
bool FakeMySqlServer::readPacket(int fd, QByteArray& payload, int& sequence)
{
    // One deadline covers the whole packet, header and payload, so a client that stalls mid-packet
    // ends the read after kDefaultWaitMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDefaultWaitMs);
    auto readExactly = [&](char* into, qsizetype size) {
        while (size > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd watched[2] = {{fd, POLLIN, 0}, {m_stop.get(), POLLIN, 0}};
            if (::poll(watched, 2, int(left.count())) <= 0)
                continue;
            if (watched[1].revents & POLLIN)
                return false;
            const ssize_t got = ::read(fd, into, size_t(size));
            if (got <= 0)
                return false;
            {
                std::lock_guard lock(m_mutex);
                m_received.append(into, got);
            }
            into += got;
            size -= got;
        }
        return true;
    };
    unsigned char header[4];
    if (!readExactly(reinterpret_cast<char*>(header), 4))
        return false;
    // For example, header bytes 05 00 00 01 give a five-byte payload with sequence 1.
    const qsizetype length = header[0] | (header[1] << 8) | (header[2] << 16);
    sequence = header[3];
    payload.resize(length);
    return readExactly(payload.data(), length);
}

bool FakeMySqlServer::writePacket(int fd, QByteArrayView payload, int sequence)
{
    QByteArray packet;
    appendLittleEndian(packet, quint32(payload.size()), 3);
    packet += char(sequence & 0xff);
    packet += payload;
    // MSG_NOSIGNAL turns a send to a closed client into a failed call instead of SIGPIPE; a
    // partial send also counts as failure.
    return ::send(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL) == packet.size();
}

void FakeMySqlServer::serve(int fd)
{
    QByteArray greeting;
    // The 20-byte scramble is split into its first 8 bytes and the remaining 12, and the login
    // method's name ends the packet.
    greeting += char(10);
    greeting += QByteArray("5.5.5-10.11.0-MariaDB-fake", 27); // with its NUL
    appendLittleEndian(greeting, 42, 4);
    greeting += QByteArray(kScramble, 8);
    greeting += '\0';
    appendLittleEndian(greeting, kCapabilities & 0xffff, 2);
    greeting += char(33); // utf8_general_ci
    appendLittleEndian(greeting, 2, 2);
    appendLittleEndian(greeting, kCapabilities >> 16, 2);
    greeting += char(21);
    greeting += QByteArray(10, '\0');
    greeting += QByteArray(kScramble + 8, 12);
    greeting += '\0';
    greeting += m_script.greetingMethod;
    greeting += '\0';
    if (!writePacket(fd, greeting, 0))
        return;
    QByteArray payload;
    int sequence = 0;
    if (!readPacket(fd, payload, sequence))
        return;
    // run() raises m_connections before serve(), and only this thread serves, so this is the
    // 1-based number of the current connection; with switchFromConnection 2, connection 1 logs in
    // as greeted and connection 2 is asked to switch.
    const int connection = m_connections;
    if (!m_script.switchTo.isEmpty() && connection >= m_script.switchFromConnection) {
        QByteArray request(1, kAuthSwitch);
        request += m_script.switchTo + '\0' + m_script.switchData;
        // Replies carry the client's sequence plus one, and the switch answer's sequence is read
        // back, so the OK after it continues the count.
        if (!writePacket(fd, request, sequence + 1) || !readPacket(fd, payload, sequence))
            return;
    }
    if (!writePacket(fd, okPacket(), sequence + 1))
        return;
    bool asked = false;
    while (readPacket(fd, payload, sequence)) {
        // With cutFirstAtItsFirstStatement set, the first connection is dropped on its first
        // packet after login, so the client must connect and log in again.
        if (payload.startsWith(kComQuit) || (connection == 1 && m_script.cutFirstAtItsFirstStatement))
            return;
        // With askAfter empty, mid(1, 0) is empty and compares equal, so any query matches.
        const bool answered = payload.startsWith(kComQuery)
            && payload.mid(1, m_script.askAfter.size()).compare(m_script.askAfter, Qt::CaseInsensitive) == 0;
        if (!answered || asked || m_script.askForFile.isEmpty()) {
            writePacket(fd, okPacket(), sequence + 1);
            continue;
        }
        // asked is local to serve(), so each connection asks for the file at most once.
        asked = true;
        if (!writePacket(fd, QByteArray(1, kLocalFileRequest) + m_script.askForFile, sequence + 1))
            return;
        // The content in packets up to an empty one, which also ends a refusal.
        QByteArray content;
        do {
            if (!readPacket(fd, payload, sequence))
                return;
            content += payload;
        } while (!payload.isEmpty());
        {
            std::lock_guard lock(m_mutex);
            m_fileSent += content;
            // Set even when content is empty, since a client that refuses still sends the empty
            // packet.
            m_fileAnswered = true;
        }
        writePacket(fd, okPacket(), sequence + 1);
    }
}

} // namespace testsupport
