#include "link/channel/exchangejournal.h"
#include "link/channel/packetclient.h"
#include "link/shell/engine/tests/testhub.h"
#include "link/shell/engine/vumoengine.h"

#include "testsupport/codepage.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"
#include "testsupport/hubtestclient.h"
#include "testsupport/listeningpeer.h"
#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

using namespace vorlink;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");
constexpr HubClientTiming kFast{.connectRetry = std::chrono::milliseconds(20),
                                .retryFirst = std::chrono::milliseconds(20),
                                .retryLongest = std::chrono::milliseconds(20),
                                .idleWait = std::chrono::milliseconds(20),
                                .connectTimeout = std::chrono::milliseconds(1000)};

using testhub::Hub;

class Window : public VumoWindow {
public:
    void minimizeWindow() override { calls << QStringLiteral("minimise"); }
    void restoreAndRaise() override { calls << QStringLiteral("restore"); }
    void showHubState(const QString& text) override { hubStates << text; }
    QStringList calls;
    QStringList hubStates;
};

// The link program's engine with its hub client, started against a test hub.
struct LinkOnHub {
    LinkOnHub()
        : engine(programValues(folder), journal, window, services(ui, hubClient))
    {
    }
    static ProgramValues programValues(const testsupport::TempCurrentFolder& folder)
    {
        ProgramValues values;
        values.settingsPath = folder.filePath(QStringLiteral("vorlink.ini"));
        return values;
    }
    static EngineServices services(platform::UiService& ui, CPacketClient*& hubClient)
    {
        EngineServices made(ui);
        auto client = std::make_unique<CPacketClient>(kFast);
        hubClient = client.get();
        made.hub = std::move(client);
        return made;
    }

    testsupport::TempCurrentFolder folder;
    testsupport::ScriptedUi ui;
    Hub hub;
    TProtocol journal;
    Window window;
    CPacketClient* hubClient = nullptr;
    VumoEngine engine;
};

TEST(HubClientTest, RegistersAsTheLinkModuleAndObeysTheHub)
{
    LinkOnHub link;
    ASSERT_GT(link.hub.port(), 0);
    Hub& hub = link.hub;
    Window& window = link.window;
    link.hubClient->Start(kLoopback, hub.port());

    // The 16-byte registration, answered by the hub's 101.
    ASSERT_TRUE(testsupport::waitUntil([&] { return hub.linkConnected(); }));
    // The hub's lines reach its journal through the window's loop, after the hub thread.
    EXPECT_TRUE(testsupport::waitUntil([&] { return hub.journal.has(QStringLiteral("Получен пакет, его длина: 16")); }));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return hub.journal.has(QStringLiteral("Подключился клиент с ID=7 TLG   с адреса 127.0.0.1")); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.calls.contains(QStringLiteral("minimise")); }));

    ASSERT_TRUE(hub.send(common::hubcommand::kRestore));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.calls.contains(QStringLiteral("restore")); }));
    ASSERT_TRUE(hub.send(common::hubcommand::kClose)); // ignored: the link outlives the workstation
    // Another module's minimise and restore move no window.
    ASSERT_TRUE(hub.sendAs(3, common::hubmodule::kLink, common::hubcommand::kMinimise));
    ASSERT_TRUE(hub.sendAs(3, common::hubmodule::kLink, common::hubcommand::kRestore));
    ASSERT_TRUE(hub.send(kHubScanNow));
    ASSERT_TRUE(testsupport::waitUntil([&] { return link.engine.ScanCountdown() == 1; }));
    EXPECT_EQ(window.calls, (QStringList{"minimise", "restore"}));
}

// The registration goes with the connect, from the client's own thread: a window
// busy for a while (the hub meanwhile counting the connection among those that
// have not registered) does not hold it back.
TEST(HubClientTest, RegistersWhileTheWindowIsBusy)
{
    LinkOnHub link;
    ASSERT_GT(link.hub.port(), 0);
    Hub& hub = link.hub;
    Window& window = link.window;
    link.hubClient->Start(kLoopback, hub.port());
    // This thread is the window's and handles no event meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kDefaultWaitMs);
    while (!hub.linkConnected() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(hub.linkConnected());
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.calls.contains(QStringLiteral("minimise")); }));
}

class Recorder final : public HubEvents {
public:
    void OnHubPacket(const QByteArray& packet) override { packets << packet; }
    void OnHubConnect() override { ++connects; }
    void OnHubDisconnect() override { ++disconnects; }
    void OnHubRefused(int retrySeconds) override { refusals << retrySeconds; }
    QList<QByteArray> packets;
    QList<int> refusals;
    int connects = 0;
    int disconnects = 0;
};

// A bare listener for what the hub itself never sends.
class RawPeer {
public:
    RawPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~RawPeer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        ::close(m_listener);
    }
    int port() const { return m_port; }
    bool accept()
    {
        pollfd fd{m_listener, POLLIN, 0};
        if (::poll(&fd, 1, 5000) <= 0)
            return false;
        if (m_peer >= 0)
            ::close(m_peer);
        m_peer = ::accept(m_listener, nullptr, nullptr);
        return m_peer >= 0;
    }
    bool send(const QByteArray& bytes) { return ::send(m_peer, bytes.constData(), bytes.size(), 0) == bytes.size(); }

private:
    int m_listener = -1;
    int m_peer = -1;
    int m_port = 0;
};

QByteArray framed(const QByteArray& packet)
{
    QByteArray frame("\xFF\xF0", 2);
    for (char c : packet) {
        frame += c;
        if (c == '\xFF')
            frame += c;
    }
    return frame + QByteArray("\xFF\x0F", 2);
}

TEST(HubClientTest, ShortAndOverlongPacketsAreIgnoredAndTheCloseMarkReconnectsOnce)
{
    RawPeer peer;
    Recorder events;
    CPacketClient client(kFast);
    client.SetEvents(&events);
    client.Start(kLoopback, peer.port());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.connects == 1; }));

    const common::ModulePacket restore(common::hubmodule::kHub, common::hubmodule::kLink, common::hubcommand::kRestore);
    const QByteArray command(reinterpret_cast<const char*>(restore.data()), restore.length());
    ASSERT_TRUE(peer.send(framed(QByteArray(11, '\x01')) + framed(QByteArray(2047, '\x02')) + framed(QByteArray(2046, '\x03'))
                          + framed(command)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.packets.size() == 2; }));
    EXPECT_EQ(events.packets[0], QByteArray(2046, '\x03'));
    EXPECT_EQ(events.packets[1], command);

    ASSERT_TRUE(peer.send(QByteArray("\xFF\x00", 2)));
    // The handlers run on this thread, so it serves them before waiting in accept.
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.disconnects == 1; }));
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.connects == 2; }));
    EXPECT_EQ(events.disconnects, 1);
    client.Stop();
    EXPECT_EQ(events.connects, 2);
    EXPECT_EQ(events.disconnects, 1);
}

// A peer that accepts and closes at once once drew the client into tens of
// thousands of connections a second: it waits before dialling again, as long as
// no packet came.
TEST(HubClientTest, PeerThatClosesAtOnceIsNotDialledInATightLoop)
{
    testsupport::FakeCentreOptions options;
    options.closeOnAccept = true;
    testsupport::FakeCentre peer(0, options);
    ASSERT_TRUE(peer.isListening());
    HubClientTiming timing = kFast;
    timing.retryFirst = std::chrono::milliseconds(100);
    timing.retryLongest = std::chrono::milliseconds(400);
    Recorder events;
    CPacketClient client(timing);
    client.SetEvents(&events);
    client.Start(kLoopback, peer.port());
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.disconnects >= 1; }));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    testsupport::waitUntil([&] { return std::chrono::steady_clock::now() >= until; });
    client.Stop();
    // Pauses of 100, 200, 400, 400 ms: a fixed pause would have dialled ten times.
    EXPECT_GE(peer.connectionCount(), 2) << "it does come back";
    EXPECT_LE(peer.connectionCount(), 5);
    EXPECT_EQ(events.refusals.size(), events.disconnects);
}

// Two link programs on one hub: the second is refused while the first holds id
// 7, says so once, and waits longer each time instead of throwing the first off.
TEST(HubClientTest, ASecondLinkProgramIsRefusedAndSaysSoOnce)
{
    testsupport::TempCurrentFolder folder;
    testsupport::ScriptedUi ui;
    Hub hub;
    auto engineWith = [&](CPacketClient*& hubClient, TProtocol& journal, Window& window, const QString& name) {
        EngineServices services(ui);
        HubClientTiming timing = kFast;
        timing.retryFirst = std::chrono::milliseconds(100);
        timing.retryLongest = std::chrono::milliseconds(400);
        auto client = std::make_unique<CPacketClient>(timing);
        hubClient = client.get();
        services.hub = std::move(client);
        ProgramValues values;
        values.settingsPath = folder.filePath(name);
        return std::make_unique<VumoEngine>(values, journal, window, std::move(services));
    };
    TProtocol firstJournal;
    TProtocol secondJournal;
    Window first;
    Window second;
    CPacketClient* firstClient = nullptr;
    CPacketClient* secondClient = nullptr;
    auto firstEngine = engineWith(firstClient, firstJournal, first, QStringLiteral("first.ini"));
    auto secondEngine = engineWith(secondClient, secondJournal, second, QStringLiteral("second.ini"));
    firstClient->Start(kLoopback, hub.port());
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.calls.contains(QStringLiteral("minimise")); }));
    secondClient->Start(kLoopback, hub.port());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    testsupport::waitUntil([&] { return std::chrono::steady_clock::now() >= until; });
    const QString refused = QStringLiteral(
        "Регистрация с ID=7 TLG   с адреса 127.0.0.1 отклонена: модуль уже подключён с адреса 127.0.0.1, соединение закрыто");
    EXPECT_EQ(second.hubStates, QStringList{QStringLiteral("ID 7 в Dovrant занят")});
    EXPECT_FALSE(second.calls.contains(QStringLiteral("minimise")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return hub.journal.has(refused); }));
    EXPECT_TRUE(hub.linkConnected());

    // Once the first has gone, the second takes the id at its next try and says so.
    firstEngine.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return second.calls.contains(QStringLiteral("minimise")); }));
    EXPECT_EQ(second.hubStates, (QStringList{QStringLiteral("ID 7 в Dovrant занят"), QString()}));
    EXPECT_TRUE(first.hubStates.isEmpty());
}

// Another account listening on the hub's port (Dovrant not started yet, or gone
// while the link program runs) is sent nothing, not even the registration, and
// its commands move no window; the refusal, naming the account and its process,
// is journalled once and shown, and the port is tried again.
TEST(HubClientTest, AHubOfAnotherAccountIsSentNothingAndTriedAgain)
{
    const common::ModulePacket restore(common::hubmodule::kHub, common::hubmodule::kLink, common::hubcommand::kRestore);
    const testsupport::ListeningPeer foreign(
        {testsupport::ListeningPeer::Account::Other, testsupport::HubTestClient::frame(restore), true});
    if (!foreign.started())
        GTEST_SKIP() << foreign.whyNot();
    LinkOnHub link;
    link.hubClient->Start(kLoopback, foreign.port());
    // A client that took the listener for its hub sends its registration at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return foreign.connections() >= 3 || foreign.bytesReceived() > 0; }));
    link.hubClient->Stop();
    EXPECT_EQ(foreign.bytesReceived(), 0);
    EXPECT_TRUE(link.window.calls.isEmpty()) << link.window.calls.join(u' ').toStdString();
    EXPECT_EQ(link.window.hubStates, QStringList{QStringLiteral("Порт Dovrant занят чужой программой")});
    const QByteArray refusal = testsupport::cp866(QStringLiteral("Концентратор на порту %1 не принят: он работает под чужой "
                                                                 "учётной записью (пользователь nobody, процесс %2)")
                                                      .arg(foreign.port())
                                                      .arg(foreign.pid()));
    const auto& lines = link.journal.CurrentLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const QByteArray& line) { return line.contains(refusal); }), 1)
        << TProtocol::JoinLines(lines).toStdString();
}

TEST(HubClientTest, QueueHoldsThirtyTwoPacketsOfAtMost2048Bytes)
{
    CPacketClient client(kFast); // never started: nothing leaves the queue
    EXPECT_FALSE(client.Post(QByteArray(2049, 'x')));
    for (int i = 0; i < CPacketClient::kQueueLength; ++i)
        ASSERT_TRUE(client.Post(QByteArray(i == 0 ? 2048 : 16, 'x'))) << i;
    EXPECT_FALSE(client.Post(QByteArray(16, 'x')));
    EXPECT_FALSE(client.IsConnected());
}

} // namespace
