/*
 * Decides whether the hub at the far end of a module's connected socket may be trusted. It gets
 * the peer's end from platform::serverEndOf, passing the wait and the stop flag, then compares the
 * peer's account with this process's effective user id. An own or remote hub is trusted. A foreign
 * one is refused with a line naming the process that holds its socket. When the account stays
 * unknown, the result is Ended if the connection ended or a stop was asked, otherwise a refusal
 * saying the wait ran out.
 */
#include "common/hubtrust/hubtrust.h"

#include "platform/tcppeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace common {

namespace {

// Gives the remote port in host byte order for IPv4 or IPv6, or 0 when getpeername fails or the
// family is another; it only feeds the refusal text.
int peerPort(int socket)
{
    // sockaddr_storage fits either family; length is in/out for getpeername.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

} // namespace

HubTrust checkHub(int connectedSocket, std::chrono::milliseconds acceptWait, const std::atomic<bool>* stop)
{
    const platform::ServerEnd end = platform::serverEndOf(connectedSocket, acceptWait, stop);
    // The prefix is built once for both refusal branches; a port of 0 means the peer's address
    // could not be read.
    const QString hub
        = QStringLiteral("Концентратор на порту ") + QString::number(peerPort(connectedSocket)) + QStringLiteral(" не принят: ");
    switch (platform::accountOf(end.peer, ::geteuid())) {
    case platform::PeerAccount::Own:
    case platform::PeerAccount::Elsewhere:
        return {HubTrust::Verdict::Trusted, {}};
    case platform::PeerAccount::Foreign: {
        // The holder joins the process holding the peer socket's inode with the peer's owner; its
        // text goes inside the parentheses.
        const platform::HoldingProcess holder{platform::processHoldingSocket(end.peer.socketInode), *end.peer.owner, true};
        return {HubTrust::Verdict::Refused,
                hub + QStringLiteral("он работает под чужой учётной записью (") + holder.russianText() + u')'};
    }
    case platform::PeerAccount::Unknown:
        break;
    }
    // An ended connection or a raised stop gives Ended with no refusal text, so only a peer still
    // unplaced after the wait is refused.
    if (end.ended || (stop && stop->load()))
        return {HubTrust::Verdict::Ended, {}};
    return {HubTrust::Verdict::Refused,
            hub + QStringLiteral("не удалось узнать, под чьей учётной записью он работает (соединение не принято за ")
                + QString::number(acceptWait.count()) + QStringLiteral(" мс)")};
}

} // namespace common
