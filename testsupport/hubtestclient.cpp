/*
 * Drives a loopback TCP connection to the hub the way a module would. connectTo opens the socket,
 * and send and sendRaw push framed or raw bytes until all are written. The receive calls feed a
 * FrameReceiver through readSome, each under one deadline that spans its repeated reads. Once the
 * peer closes, m_peerClosed stays set until the next connectTo, so later waits end at once.
 */
#include "testsupport/hubtestclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {
using SteadyClock = std::chrono::steady_clock;

int millisecondsLeft(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    // Clamped at zero, so an expired deadline makes poll return at once instead of waiting without
    // limit on a negative time-out.
    return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

namespace testsupport {

HubTestClient::HubTestClient() = default;

HubTestClient::~HubTestClient()
{
    close();
}

bool HubTestClient::connectTo(int port, const char* from)
{
    // Any earlier connection is dropped first, so one client object can reconnect.
    close();
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return false;
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // Binding before connect fixes the source address the hub sees; the port left at 0 lets
        // the system pick one.
        if (::inet_pton(AF_INET, from, &local.sin_addr) != 1
            || ::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            close();
            return false;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close();
        return false;
    }
    // Reset only after a successful connect, so buffered bytes and the closed state of an old
    // connection do not carry into this one.
    m_peerClosed = false;
    m_receiver.clear();
    return true;
}

void HubTestClient::close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

bool HubTestClient::sendRaw(const std::vector<unsigned char>& bytes)
{
    std::size_t sent = 0;
    while (m_socket >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer an error instead of SIGPIPE; EINTR retries,
        // and a zero or negative result fails.
        const auto result = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        sent += static_cast<std::size_t>(result);
    }
    return m_socket >= 0;
}

std::vector<unsigned char> HubTestClient::frame(const common::ModulePacket& packet)
{
    // The buffer starts at twice the packet length plus four bytes and is cut to the length Frame
    // returns.
    std::vector<unsigned char> framed(static_cast<std::size_t>(2 * packet.length() + 4));
    framed.resize(static_cast<std::size_t>(
        common::hubframe::Frame(packet.data(), packet.length(), framed.data(), static_cast<int>(framed.size()))));
    return framed;
}

bool HubTestClient::send(const common::ModulePacket& packet)
{
    return sendRaw(frame(packet));
}

bool HubTestClient::registerAs(int id, int length)
{
    return send(common::ModulePacket(id, common::hubmodule::kHub, common::hubcommand::kRegister, length));
}

bool HubTestClient::readSome(int waitMs)
{
    if (m_socket < 0 || m_peerClosed)
        return false;
    pollfd readable{m_socket, POLLIN, 0};
    if (::poll(&readable, 1, waitMs) <= 0)
        return false;
    const auto result = ::recv(m_socket, m_receiver.writePosition(), static_cast<std::size_t>(m_receiver.freeSpace()), 0);
    // A result of 0 (orderly close) or an error marks the peer closed until the next connectTo.
    if (result <= 0) {
        m_peerClosed = true;
        return false;
    }
    m_receiver.commit(static_cast<int>(result));
    return true;
}

std::optional<common::ModulePacket> HubTestClient::receive(int waitMs)
{
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // Packets already buffered come out before any read, so one recv holding several frames
        // serves several calls.
        if (m_receiver.NextPacket() == common::hubframe::FrameReceiver::Next::Packet)
            return common::ModulePacket::fromBytes(m_receiver.packet(), m_receiver.packetLength());
        if (!readSome(millisecondsLeft(deadline)))
            return std::nullopt;
    }
}

std::optional<common::ModulePacket> HubTestClient::receiveCommand(int command, int waitMs)
{
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(waitMs);
    // One deadline covers all skipped packets together, not each one.
    while (auto packet = receive(millisecondsLeft(deadline))) {
        if (packet->command() == command)
            return packet;
    }
    return std::nullopt;
}

bool HubTestClient::waitClosed(int waitMs)
{
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(waitMs);
    while (!m_peerClosed && millisecondsLeft(deadline) > 0) {
        // Buffered bytes are discarded when the receiver is full, so reading goes on until the
        // close is seen.
        if (m_receiver.freeSpace() == 0)
            m_receiver.clear();
        readSome(millisecondsLeft(deadline));
    }
    return m_peerClosed;
}

bool HubTestClient::waitRefused(int waitMs)
{
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // A complete packet ends the wait with false, even when a close follows it.
        if (m_receiver.NextPacket() == common::hubframe::FrameReceiver::Next::Packet)
            return false;
        if (m_peerClosed)
            return true;
        if (millisecondsLeft(deadline) <= 0)
            return false;
        readSome(millisecondsLeft(deadline));
    }
}

} // namespace testsupport
