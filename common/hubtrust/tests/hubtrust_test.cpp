// A module program trusts the hub it connected to only when the hub runs under
// the module's own account (or is elsewhere): another account may listen on the
// hub's port while Dovrant is not there.
#include "common/hubtrust/hubtrust.h"

#include "platform/ownedfd.h"
#include "testsupport/boundedio.h"
#include "testsupport/listeningpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <future>

namespace {

using platform::OwnedFd;
using testsupport::ListeningPeer;
using Verdict = common::HubTrust::Verdict;

OwnedFd connectTo(int port)
{
    OwnedFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket.get() < 0 || ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
        return OwnedFd(-1);
    return socket;
}

// Long enough for the listener to take the connection, short for one that never does.
constexpr std::chrono::milliseconds kNeverAcceptedWait{300};

} // namespace

TEST(HubTrust, OnlyAHubOfThisAccountIsTrusted)
{
    struct Case {
        const char* what;
        ListeningPeer::Account account;
        bool accepts;
        Verdict verdict;
        bool namesTheOtherProcess; // else, when refused: cannot tell whose
    };
    const Case cases[] = {
        {"this account's hub", ListeningPeer::Account::ThisOne, true, Verdict::Trusted, false},
        {"another account's listener", ListeningPeer::Account::Other, true, Verdict::Refused, true},
        {"another account's listener that never accepts", ListeningPeer::Account::Other, false, Verdict::Refused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ListeningPeer hub({c.account, {}, c.accepts});
        if (!hub.started())
            GTEST_SKIP() << hub.whyNot();
        const OwnedFd module = connectTo(hub.port());
        ASSERT_GE(module.get(), 0);
        const common::HubTrust trust = common::checkHub(module.get(), c.accepts ? common::kHubAcceptWait : kNeverAcceptedWait);
        EXPECT_EQ(trust.verdict, c.verdict);
        const QString refused = QStringLiteral("Концентратор на порту %1 не принят: ").arg(hub.port());
        if (c.verdict == Verdict::Trusted)
            EXPECT_TRUE(trust.refusal.isEmpty());
        else if (c.namesTheOtherProcess)
            EXPECT_EQ(
                trust.refusal,
                refused
                    + QStringLiteral("он работает под чужой учётной записью (пользователь nobody, процесс %1)").arg(hub.pid()));
        else
            EXPECT_TRUE(
                trust.refusal.startsWith(refused + QStringLiteral("не удалось узнать, под чьей учётной записью он работает")))
                << trust.refusal.toStdString();
        EXPECT_EQ(hub.bytesReceived(), 0);
    }
}

// Until a hub accepts, no process holds its end of the connection, which the
// kernel says the moment the module's connect returns: the check waits for the
// accept instead of refusing a hub that was merely a moment late.
TEST(HubTrust, AHubThatAcceptsAMomentLaterIsTrusted)
{
    const OwnedFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    const OwnedFd module = connectTo(ntohs(address.sin_port));
    ASSERT_GE(module.get(), 0);
    // Not accepted yet: nobody's.
    EXPECT_EQ(common::checkHub(module.get(), std::chrono::milliseconds(0)).verdict, Verdict::Refused);

    auto checked = std::async(std::launch::async, [&] { return common::checkHub(module.get()); });
    const OwnedFd accepted(testsupport::acceptWithin(listener.get()));
    ASSERT_GE(accepted.get(), 0);
    EXPECT_EQ(checked.get().verdict, Verdict::Trusted);
}
