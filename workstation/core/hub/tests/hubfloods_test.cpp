// The hub's journal under the floods a peer can make, each counted in lines and
// never timed: however many tries, each address writes a few lines a minute and
// never hides another's.
#include "workstation/core/hub/tests/hubtest.h"

#include "platform/codepage.h"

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
    // Everything the client sent before has been handled once this comes back:
    // a packet it routes to itself, a command no flood sends.
    static void barrier(HubTestClient& client, int id)
    {
        constexpr int kBarrier = 9999;
        ASSERT_TRUE(client.send(common::ModulePacket(id, id, kBarrier)));
        ASSERT_TRUE(client.receiveCommand(kBarrier));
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
        ASSERT_TRUE(peer.waitRefused());
        if (i == kTries / 2) {
            HubTestClient other;
            ASSERT_TRUE(other.connectTo(m_server->port(), "127.0.0.4"));
            ASSERT_TRUE(other.registerAs(5000));
            ASSERT_TRUE(other.waitRefused());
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

// A registered module that floods the hub with each kind of packet a peer can
// send: whatever it sends, each kind of line is written once and then held back
// with its count, and a packet the hub drops writes its own line alone.
TEST_F(HubFloods, EveryKindOfPacketFromARegisteredModule)
{
    using common::ModulePacket;
    auto attacker = module(3);
    auto link = module(7);
    auto cashModule = module(2);
    inUi([&] {
        moduleAnswers.refusal = QStringLiteral("Ответ модуля отброшен: ответа никто не ждёт");
        return 0;
    });
    struct Flood {
        const char* name;
        int from;                                // the registered module that sends it
        std::function<ModulePacket(int)> packet; // the try's packet
        QString firstLine;                       // written once, at the first try (none: written before)
    };
    const std::vector<Flood> floods{
        {"workstation commands to another module", 3, [](int i) { return ModulePacket(3, 7, 101 + i % 6); },
         "Пакет от ID=3 ICC   на ID=7 TLG   команда 101 отброшен: эти команды модулям дает только рабочее место"},
        {"another module's id as source", 3, [](int i) { return ModulePacket(1000 + i, 7, 600); },
         "Пакет от ID=1000 пришел по соединению клиента с ID=3 и отброшен"},
        {"unknown commands to the hub", 3, [](int i) { return ModulePacket(3, 1, 700 + i); },
         "Получена неизвестная команда от ICC  : 700"},
        {"template answers nobody waits for", 3, [](int i) { return ModulePacket(3, 1, i % 2 ? 551 : 653); },
         "Ответ модуля отброшен: ответа никто не ждёт"},
        {"packets routed to a live module", 3, [](int i) { return ModulePacket(3, 7, 600 + i); },
         "Маршрутизация пакета от ID=3 ICC   на ID=7 TLG   команда 600"},
        {"packets to modules that are not there", 3, [](int i) { return ModulePacket(3, i % 2 ? 5000 + i : 6, 600); },
         "  Не смог маршрутизировать пакет на ID=6 CTK  . Уведомление о недоставке возвращаем на ID=3 ICC  "},
        {"routed packets shorter than a command", 3, [](int) { return ModulePacket(3, 7, 600, 16); },
         "Неправильная длина сообщения"},
        {"administrator mode questions", 3, [](int) { return ModulePacket(3, 1, common::hubcommand::kAskAdminMode); },
         "Успешная передача команды 105 для ID=3 ICC  "},
        // Its packet lines are the same kind as those of the packet that ends each flood.
        {"refreshes", 3, [](int) { return ModulePacket(3, 1, common::hubcommand::kRefresh); }, {}},
        {"packets shorter than a header", 3, [](int) { return ModulePacket(3, 7, 600, 8); }, "Пакет короче 12 байт отброшен"},
        {"cash frames", 2, [](int i) { return ModulePacket(2, 1, 300 + i % 3, 120); }, "Получена команда от кассы: 300"},
        {"short cash frames", 2, [](int i) { return ModulePacket(2, 1, 300 + i, 119); },
         "Получена команда от кассы: 300 неверный размер (119) вместо 120"},
    };
    for (const Flood& flood : floods) {
        SCOPED_TRACE(flood.name);
        HubTestClient& peer = flood.from == 2 ? *cashModule : *attacker;
        const int before = written();
        Bytes burst;
        for (int i = 0; i < kTries; ++i) {
            const Bytes one = HubTestClient::frame(flood.packet(i));
            burst.insert(burst.end(), one.begin(), one.end());
        }
        ASSERT_TRUE(peer.sendRaw(burst));
        barrier(peer, flood.from);
        const QStringList lines = since(before);
        // The workstation's commands are six kinds, one for each.
        EXPECT_LE(lines.size(), kLinesPerAddress + 6) << lines.join('\n').toStdString();
        EXPECT_TRUE(flood.firstLine.isEmpty() || lines.contains(flood.firstLine)) << lines.join('\n').toStdString();
    }
    const QStringList counted = aMinuteOn();
    EXPECT_LE(counted.size(), int(floods.size()) * kLinesPerAddress) << counted.join('\n').toStdString();
    EXPECT_TRUE(counted.contains(RefusalThrottle::withCount(
        QStringLiteral("Получена неизвестная команда от ICC  : %1").arg(700 + kTries - 1), kTries - 1)))
        << counted.join('\n').toStdString();
}

// The register's answers, thousands of them with another text each: every one is
// handed to the cash subsystem, and the line it writes for each goes under the
// limit, keyed on the kind the cash code names, never on the text.
TEST_F(HubFloods, EveryAnswerOfTheRegisterIsActedOnAndItsLinesAreAFew)
{
    constexpr int kAnswers = 3000;
    auto cashModule = module(2);
    inUi([&] {
        cash.lineKind = 1;
        return 0;
    });
    const auto text = [](int i) { return QStringLiteral("Нет бумаги %1").arg(i); };
    const int before = written();
    Bytes burst;
    for (int i = 0; i < kAnswers; ++i) {
        common::ModulePacket answer(2, 1, i % 2 ? 302 : 301, ModuleRouter::kCashFrameLength);
        const QByteArray bytes = platform::fromUnicode(text(i), platform::CodePage::Cp1251);
        std::copy(bytes.begin(), bytes.end(), answer.bytes.begin() + common::hubpacket::kPayloadOffset);
        const Bytes one = HubTestClient::frame(answer);
        burst.insert(burst.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(cashModule->sendRaw(burst));
    barrier(*cashModule, 2);
    const QStringList lines = since(before);
    EXPECT_LE(lines.size(), kLinesPerAddress) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(text(0))) << lines.join('\n').toStdString();
    inUi([&] {
        ASSERT_EQ(std::size_t(kAnswers), cash.answers.size());
        EXPECT_EQ(cash.answers.back(), std::make_pair(302, text(kAnswers - 1)));
    });
    const QStringList counted = aMinuteOn();
    EXPECT_TRUE(counted.contains(RefusalThrottle::withCount(text(kAnswers - 1), kAnswers - 1)))
        << counted.join('\n').toStdString();
}

// The guard against a new line a peer can cause outside the limit: any packet a
// registered module sends, again with other values in its open fields (command,
// source, target, length), adds no line within the minute once each kind has
// been written. A line keyed on what the peer chooses, or written outside the
// limit, shows here.
TEST_F(HubFloods, NoPacketWritesALineTwiceAMinute)
{
    auto attacker = module(3);
    auto link = module(7);
    auto cashModule = module(2);
    inUi([&] {
        moduleAnswers.refusal = QStringLiteral("Ответ модуля отброшен");
        cash.lineKind = 1;
        return 0;
    });
    // Registration and unregistration change the connection; their loops are
    // counted above.
    const auto round = [&](int r) {
        std::vector<std::pair<HubTestClient*, common::ModulePacket>> packets;
        for (const int from : {3, 2}) {
            for (const int source : {from, 5000 + r}) {
                for (const int target : {-1, 0, 1, 2, 3, 6, 7, 1000 + r}) {
                    for (const int command : {0, 4, 30, 31, 101, 102, 103, 104, 105, 106, 301, 302, 401, 551, 653, 700 + r}) {
                        for (const int length : {8, 12, 16, 20 + 4 * r, 120 + r}) {
                            packets.emplace_back(from == 2 ? cashModule.get() : attacker.get(),
                                                 common::ModulePacket(source, target, command, length));
                        }
                    }
                }
            }
        }
        for (const auto& [peer, packet] : packets)
            ASSERT_TRUE(peer->send(packet));
        barrier(*attacker, 3);
        barrier(*cashModule, 2);
    };
    round(0);
    for (int r = 1; r <= 2; ++r) {
        SCOPED_TRACE(r);
        const int before = written();
        round(r);
        const QStringList lines = since(before);
        EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    }
    EXPECT_TRUE(router.IsModuleConnected(7));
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
