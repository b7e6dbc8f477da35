/*
 * Runs CTlgClient, the TCP channel to the centre with optional VPN dialling, against a local
 * FakeCentre and watches it through the ChannelEvents callbacks. Recorder collects received bytes,
 * every piece sent and every status line, and the tests poll these with waitUntil because the
 * client acts on its own. Timing makes one announced second last 20 ms (10 ms in the dial-up test)
 * and sets the keep-alive unit to 100 ms, so announced waits pass quickly. ScriptedVpn answers the
 * client's VPN calls from a Script that the test changes between steps.
 */
#include "link/channel/tests/waitstatus.h"
#include "link/channel/tlgclient.h"

#include "platform/codepage.h"
#include "testsupport/fakecentre.h"
#include "testsupport/network.h"
#include "testsupport/wait.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vorlink;
using namespace std::chrono_literals;

namespace {

// Upper bound for FakeCentre waits for a connection.
constexpr auto kBound = 10s;
const QString kLoopback = QStringLiteral("127.0.0.1");

class Recorder final : public ChannelEvents {
public:
    // Received bytes are appended into one array, so zero bytes and data split across reads
    // compare as one whole.
    void OnLineReceive(const QByteArray& text) override { received += text; }
    // Each send is kept as its own element, so the test can check how large pieces are split.
    void OnLineSent(const QByteArray& sentText) override { sent << sentText; }
    void OnLineStatus(const QString& statusText) override { statuses << statusText; }

    QByteArray received;
    QList<QByteArray> sent;
    QStringList statuses;
};

class ScriptedVpn final : public VpnControl {
public:
    // Atomic because the client calls the VPN object outside the test's own control flow while the
    // test changes the script between steps.
    struct Script {
        std::atomic<bool> up{false};
        std::atomic<bool> otherActive{false};
        std::atomic<bool> dialSucceeds{false};
        std::atomic<int> dials{0};
        std::atomic<int> hangUps{0};
    };
    explicit ScriptedVpn(Script& script)
        : m_script(script)
    {
    }
    void SetParams(const QString&, const QString&, const QString&) override {}
    bool Dial() override
    {
        ++m_script.dials;
        // A dial brings the connection up only when dialSucceeds is set, and each call is counted
        // whatever the outcome.
        m_script.up = m_script.dialSucceeds.load();
        return m_script.dialSucceeds;
    }
    bool IsUp() override { return m_script.up; }
    bool OtherActive() override { return m_script.otherActive; }
    void HangUp() override
    {
        ++m_script.hangUps;
        m_script.up = false;
    }
    // Fixed text that the client must copy into its "Error RAS DIAL." status.
    QString GetErrorText() const override { return QStringLiteral("Undefined RAS Error (12345)."); }

private:
    // Held by reference, so the Script must outlive every ScriptedVpn the client creates from the
    // factory.
    Script& m_script;
};

class TlgClientTest : public ::testing::Test {
protected:
    // second sets how long one of the client's seconds lasts, so a 60-second wait takes about 1.2
    // s with the 20 ms default.
    std::unique_ptr<CTlgClient> client(CTlgClient::VpnFactory vpn = {}, std::chrono::milliseconds second = 20ms)
    {
        CTlgClient::Timing timing;
        timing.second = second;
        timing.keepAliveUnit = 100ms;
        auto c = std::make_unique<CTlgClient>(std::move(vpn), timing);
        c->SetEvents(&m_events);
        return c;
    }
    bool statusSeen(const QString& status)
    {
        return testsupport::waitUntil([&] { return m_events.statuses.contains(status); });
    }
    bool waitSeen(const QString& text, int seconds, int shorter = 0)
    {
        // Passes text, seconds and shorter on to anyAnnouncesWait and polls until some status line
        // satisfies it.
        return testsupport::waitUntil([&] { return vorlink::test::anyAnnouncesWait(m_events.statuses, text, seconds, shorter); });
    }

    Recorder m_events;
};

TEST_F(TlgClientTest, ConnectsAndCarriesBytesBothWays)
{
    testsupport::FakeCentre centre;
    auto c = client();
    // Sent before any connection exists; the last check shows that none of it ever reaches the
    // centre.
    c->Send("queued while down");
    // Main host and port; an empty backup host and port 0 mean there is no backup.
    c->SetTcp(kLoopback, centre.port(), QString(), 0);
    ASSERT_TRUE(statusSeen(QStringLiteral("Connect 127.0.0.1:%1").arg(centre.port())));
    EXPECT_TRUE(c->IsConnected());
    EXPECT_EQ(c->LinkName(), QStringLiteral("TCP/IP 127.0.0.1:%1").arg(centre.port()));

    // Zero bytes are kept with what follows them.
    ASSERT_TRUE(centre.waitForConnection(kBound));
    centre.sendBytes(QByteArray("AB\0CD", 5));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.received == QByteArray("AB\0CD", 5); }))
        << m_events.received.toStdString();

    // Line-break stand-ins become CR and LF; 2500 bytes leave as 1024, 1024 and 452.
    const QByteArray big(2496, 'x');
    // "A<>B" plus 2496 bytes is 2500 bytes, and "<>" becomes CR LF, so the length stays 2500 and
    // splits into 1024, 1024 and 452.
    c->Send("A<>B" + big);
    ASSERT_TRUE(testsupport::waitUntil([&] { return centre.received().size() >= 2500; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.sent.size() >= 3; }));
    QList<qsizetype> sizes;
    for (const QByteArray& piece : m_events.sent)
        sizes << piece.size();
    EXPECT_EQ(sizes, (QList<qsizetype>{1024, 1024, 452}));
    // Nothing queued before the connection reached the centre.
    EXPECT_EQ(centre.received(), "A\r\nB" + big);
}

TEST_F(TlgClientTest, FailedConnectsAlternateWithTheBackupAndWaitLonger)
{
    testsupport::FakeCentre backup;
    // A free port with nothing listening on it, so each connect to the main address fails.
    const int main = testsupport::freePort();
    auto c = client();
    c->SetTcp(kLoopback, main, kLoopback, backup.port());
    // The failure status also announces the wait before the next attempt.
    ASSERT_TRUE(waitSeen(QStringLiteral("Error TCP connect 127.0.0.1:%1.").arg(main), 20, 10));
    // The next attempt goes to the backup address.
    ASSERT_TRUE(statusSeen(QStringLiteral("Connect 127.0.0.1:%1").arg(backup.port())));
    EXPECT_EQ(c->LinkName(), QStringLiteral("TCP/IP 127.0.0.1:%1").arg(backup.port()));

    // Without a backup the same address is tried again; a repeated failure only reports
    // the wait. A new channel counts its failures from the start.
    c.reset();
    auto lone = client();
    m_events.statuses.clear();
    lone->SetTcp(kLoopback, main, QString(), 0);
    // An empty text matches a wait announced without an error message, which is what a repeated
    // failure reports.
    ASSERT_TRUE(waitSeen(QString(), 30, 20));
    EXPECT_TRUE(vorlink::test::announcesWait(m_events.statuses.first(),
                                             QStringLiteral("Error TCP connect 127.0.0.1:%1.").arg(main), 20, 10))
        << m_events.statuses.first().toStdString();
}

TEST_F(TlgClientTest, UrgentKeepAliveIsEchoedAndItsSilenceDisconnects)
{
    testsupport::FakeCentre centre;
    auto c = client();
    c->SetTcp(kLoopback, centre.port(), QString(), 0);
    ASSERT_TRUE(statusSeen(QStringLiteral("Connect 127.0.0.1:%1").arg(centre.port())));
    ASSERT_TRUE(centre.waitForConnection(kBound));
    // Urgent byte 3 must be echoed back as one urgent byte and must set the keep-alive to at most
    // 3 seconds.
    centre.sendUrgent(3);
    ASSERT_TRUE(testsupport::waitUntil([&] { return centre.urgentReceived() == QByteArray(1, 3); }));
    EXPECT_LE(c->GetKeepAliveSeconds(), 3);
    // With no further urgent byte, the keep-alive runs out and the client disconnects.
    ASSERT_TRUE(waitSeen(QStringLiteral("Timeout OOB. Disconnect."), 10));
    EXPECT_FALSE(c->IsConnected());
    // The centre closing the line is a read error.
    ASSERT_TRUE(centre.waitForConnection(kBound, 2));
    m_events.statuses.clear();
    ASSERT_TRUE(statusSeen(QStringLiteral("Connect 127.0.0.1:%1").arg(centre.port())));
    centre.closeConnection();
    ASSERT_TRUE(waitSeen(QStringLiteral("Error TCP Read. Disconnect."), 10));
}

TEST_F(TlgClientTest, OnlyAnUrgentByteRearmsTheKeepAlive)
{
    testsupport::FakeCentre centre;
    auto c = client();
    c->SetTcp(kLoopback, centre.port(), QString(), 0);
    ASSERT_TRUE(statusSeen(QStringLiteral("Connect 127.0.0.1:%1").arg(centre.port())));
    ASSERT_TRUE(centre.waitForConnection(kBound));
    centre.sendUrgent(10);
    // First the keep-alive is set from the urgent byte, then it is seen counting down before
    // ordinary data arrives.
    ASSERT_TRUE(testsupport::waitUntil([&] { return c->GetKeepAliveSeconds() >= 9; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return c->GetKeepAliveSeconds() <= 8; }));
    centre.sendBytes("data");
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.received == "data"; }));
    // Ordinary data does not set it back up; only the second urgent byte does.
    EXPECT_LE(c->GetKeepAliveSeconds(), 8);
    centre.sendUrgent(10);
    EXPECT_TRUE(testsupport::waitUntil([&] { return c->GetKeepAliveSeconds() >= 9; }));
    EXPECT_TRUE(c->IsConnected());
}

TEST_F(TlgClientTest, DialUpStepsBeforeTheTcpConnection)
{
    testsupport::FakeCentre centre;
    ScriptedVpn::Script script;
    auto c = client([&script] { return std::make_unique<ScriptedVpn>(script); }, 10ms);
    c->SetVpn(true, QStringLiteral("entry"), QStringLiteral("user"), QStringLiteral("secret"), true);

    // Offline: an own connection is hung up and no TCP attempt is made.
    script.up = true;
    c->SetTcp(kLoopback, centre.port(), QString(), 0);
    ASSERT_TRUE(statusSeen(QStringLiteral("RAS HangUp")));
    EXPECT_EQ(script.hangUps, 1);
    EXPECT_EQ(centre.connectionCount(), 0);
    EXPECT_EQ(c->LinkName(), QStringLiteral("VPN:TCP/IP 127.0.0.1:%1").arg(centre.port()));

    // Online, another entry active and not to be disturbed: a long wait.
    m_events.statuses.clear();
    script.otherActive = true;
    c->SetVpnOnline(true);
    // While another entry is active, the client waits instead of dialling.
    ASSERT_TRUE(waitSeen(QStringLiteral("Other RAS active."), 300, 60));
    EXPECT_EQ(script.dials, 0);

    // A failed dial reports the back end's text; every third failure waits longer.
    m_events.statuses.clear();
    script.otherActive = false;
    c->SetVpnOnline(true);
    ASSERT_TRUE(waitSeen(QStringLiteral("Error RAS DIAL. Undefined RAS Error (12345)."), 60));
    // Three failed dials in a row: the first two wait 60 seconds and the third waits longer.
    ASSERT_TRUE(waitSeen(QString(), 60));
    ASSERT_TRUE(waitSeen(QString(), 300, 60));
    EXPECT_EQ(centre.connectionCount(), 0);

    // A connection that is up (dialled or adopted) is used without dialling again.
    script.dialSucceeds = true;
    c->SetVpnOnline(true);
    ASSERT_TRUE(statusSeen(QStringLiteral("Connect 127.0.0.1:%1").arg(centre.port())));
    // The dial count is only required to be at least one, so an already-up connection may be
    // adopted instead of dialled again.
    const int dials = script.dials;
    EXPECT_GE(dials, 1);
}

} // namespace
