// The hub's journal under the floods a peer can make, each counted in lines and
// never timed: however many tries, each address writes a few lines a minute and
// never hides another's.
#include "workstation/core/hub/tests/hubtest.h"

#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace hubtest;

namespace {

constexpr int kTries = 200;
// Lines an address may write in a minute for one flood: one of each kind it
// causes (connect, its packets' lines, the refusal, the disconnect...), and as many
// again with their counts when the minute is over.
constexpr int kLinesPerAddress = 8;

class HubFloods : public HubTest {
protected:
    int written() const { return int(journal.lines().size()); }
    QStringList since(int from) const
    {
        QStringList texts;
        const auto all = journal.lines();
        for (std::size_t i = std::size_t(from); i < all.size(); ++i)
            texts << all[i].text;
        return texts;
    }
    // Every connection of the flood has ended and been reported.
    void settle(int expected = 0)
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return connections() == expected; }, kWaitMs));
    }
    // A minute on, as the hub thread's timer would have it (the thread stopped).
    QStringList aMinuteOn()
    {
        m_server->Stop();
        const int before = written();
        router.DropUnregistered(ModuleRouter::Clock::now() + RefusalThrottle::kPeriod);
        return since(before);
    }
};

// A peer that registers with another unknown module id each time: one refusal
// line, not one per id; another address's refusal meanwhile is written all the same.
TEST_F(HubFloods, UnknownIdsVaried)
{
    const int before = written();
    for (int i = 0; i < kTries; ++i) {
        HubTestClient peer;
        ASSERT_TRUE(peer.connectTo(m_server->port(), "127.0.0.3"));
        ASSERT_TRUE(peer.registerAs(1000 + i));
        ASSERT_TRUE(peer.waitClosed());
        if (i == kTries / 2) {
            HubTestClient other;
            ASSERT_TRUE(other.connectTo(m_server->port(), "127.0.0.4"));
            ASSERT_TRUE(other.registerAs(5000));
            ASSERT_TRUE(other.waitClosed());
        }
    }
    settle();
    const QStringList lines = since(before);
    EXPECT_LE(lines.size(), 2 * kLinesPerAddress) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("с адреса 127.0.0.3 отклонена: нет такого модуля")).size(), 1);
    EXPECT_TRUE(lines.contains(
        QStringLiteral("Регистрация с ID=5000 с адреса 127.0.0.4 отклонена: нет такого модуля, соединение закрыто")));

    const QStringList counted = aMinuteOn();
    EXPECT_LE(counted.size(), kLinesPerAddress) << counted.join('\n').toStdString();
    EXPECT_TRUE(counted.contains(QStringLiteral("Регистрация с ID=%1 с адреса 127.0.0.3 отклонена: нет такого модуля, соединение "
                                                "закрыто (повторов за минуту: %2)")
                                     .arg(1000 + kTries - 1)
                                     .arg(kTries - 1)))
        << counted.join('\n').toStdString();
}

// A module at an allowed address that registers and unregisters in a loop: its
// registration, the hub's answer and its unregistration once a minute each.
TEST_F(HubFloods, RegisterUnregisterLoop)
{
    const int before = written();
    HubTestClient peer;
    ASSERT_TRUE(peer.connectTo(m_server->port(), "127.0.0.5"));
    ASSERT_TRUE(peer.registerAs(3));
    // Each unregistration with the next registration in one write, each registration taken.
    Bytes again = HubTestClient::frame(common::ModulePacket(3, 1, common::hubcommand::kUnregister));
    const Bytes registration = HubTestClient::frame(common::ModulePacket(3, 1, common::hubcommand::kRegister));
    again.insert(again.end(), registration.begin(), registration.end());
    for (int i = 1; i < kTries; ++i) {
        ASSERT_TRUE(peer.receiveCommand(common::hubcommand::kMinimise));
        ASSERT_TRUE(peer.sendRaw(again));
    }
    ASSERT_TRUE(peer.receiveCommand(common::hubcommand::kMinimise));
    ASSERT_TRUE(peer.send(common::ModulePacket(3, 1, common::hubcommand::kUnregister)));
    peer.close();
    settle();
    const QStringList lines = since(before);
    EXPECT_LE(lines.size(), 2 * kLinesPerAddress) << lines.join('\n').toStdString();
    for (const QString& once :
         {QStringLiteral("Подключился клиент с ID=3 ICC   с адреса 127.0.0.5"),
          QStringLiteral("Успешная передача команды 101 для ID=3 ICC  "), QStringLiteral("Отключился клиент с ID=3")})
        EXPECT_EQ(lines.count(once), 1) << once.toStdString();

    const QStringList counted = aMinuteOn();
    EXPECT_LE(counted.size(), kLinesPerAddress) << counted.join('\n').toStdString();
    EXPECT_TRUE(
        counted.contains(RefusalThrottle::withCount(QStringLiteral("Успешная передача команды 101 для ID=3 ICC  "), kTries - 1)))
        << counted.join('\n').toStdString();
}

// Refused connects from many addresses, more than a thousand: the first of each
// address is written, its repeats counted; no address is lumped with the others.
TEST_F(HubFloods, RefusedConnectsFromManyAddresses)
{
    constexpr int kAddresses = 1100;
    constexpr int kConnectsEach = 3;
    inUi([&] {
        router.SetAllowedAddresses({QStringLiteral("127.0.0.1")});
        return 0;
    });
    const auto address = [](int a) { return QStringLiteral("127.0.%1.%2").arg(1 + a / 250).arg(1 + a % 250); };
    const int before = written();
    for (int round = 0; round < kConnectsEach; ++round) {
        for (int a = 1; a <= kAddresses; ++a) {
            HubTestClient peer;
            ASSERT_TRUE(peer.connectTo(m_server->port(), address(a).toLatin1().constData()));
            ASSERT_TRUE(peer.waitClosed());
        }
    }
    settle();
    const QStringList lines = since(before);
    EXPECT_EQ(lines.size(), kAddresses) << lines.join('\n').toStdString();
    for (int a = 1; a <= kAddresses; ++a) {
        const QString line = QStringLiteral("Соединение с адреса %1 отклонено: адрес не из разрешённых").arg(address(a));
        EXPECT_EQ(lines.count(line), 1) << a;
    }
    const QStringList counted = aMinuteOn();
    EXPECT_EQ(counted.size(), kAddresses);
    EXPECT_TRUE(counted.contains(RefusalThrottle::withCount(
        QStringLiteral("Соединение с адреса %1 отклонено: адрес не из разрешённых").arg(address(kAddresses)),
        kConnectsEach - 1)));
}

// A module that restarts again and again beside each flood registers every time and
// is answered; the test waits for the answer, however long the flood holds the hub.
TEST_F(HubFloods, ARestartingModuleRegistersBesideEachFlood)
{
    inUi([&] {
        router.SetAllowedAddresses({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.5")});
        return 0;
    });
    const int port = m_server->port();
    struct Flood {
        const char* name;
        std::function<void(int)> once; // one try of the flood, the try's number given
    };
    const std::vector<Flood> floods{
        {"unknown ids varied",
         [port](int i) {
             HubTestClient peer;
             if (peer.connectTo(port, "127.0.0.3") && peer.registerAs(1000 + i % 5000))
                 peer.waitClosed();
         }},
        {"register/unregister loop",
         [port](int) {
             HubTestClient peer;
             if (peer.connectTo(port, "127.0.0.5") && peer.registerAs(3) && peer.receiveCommand(common::hubcommand::kMinimise))
                 peer.send(common::ModulePacket(3, 1, common::hubcommand::kUnregister));
         }},
        {"refused connects from many addresses",
         [port](int i) {
             HubTestClient peer;
             const QByteArray from = QStringLiteral("127.0.%1.%2").arg(1 + i / 250 % 200).arg(1 + i % 250).toLatin1();
             if (peer.connectTo(port, from.constData()))
                 peer.waitClosed();
         }},
    };
    for (const Flood& flood : floods) {
        SCOPED_TRACE(flood.name);
        std::atomic<bool> stop{false};
        std::atomic<int> tries{0};
        std::vector<std::thread> flooding;
        for (int t = 0; t < 2; ++t)
            flooding.emplace_back([&] {
                while (!stop)
                    flood.once(tries++);
            });
        EXPECT_TRUE(testsupport::waitUntil([&] { return tries >= 50; }, kWaitMs));
        for (int restart = 0; restart < 5; ++restart) {
            HubTestClient restarted;
            ASSERT_TRUE(restarted.connectTo(port));
            ASSERT_TRUE(restarted.registerAs(7));
            EXPECT_TRUE(restarted.receiveCommand(common::hubcommand::kMinimise)) << restart;
            sync(restarted, 7);
            restarted.close();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !router.IsModuleConnected(7); }, kWaitMs));
        }
        stop = true;
        for (std::thread& thread : flooding)
            thread.join();
    }
}

} // namespace
