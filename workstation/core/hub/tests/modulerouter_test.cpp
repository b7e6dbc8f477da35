#include "workstation/core/hub/tests/hubtest.h"
#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/ports/paymentlistport.h"
#include "workstation/core/ports/telegramport.h"

#include "platform/codepage.h"
#include "testsupport/hubtestclient.h"
#include "testsupport/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using namespace workstation;

using namespace hubtest;

namespace {

TEST_F(HubTest, RegistrationIsAnsweredWith101)
{
    struct Case {
        int id;
        int length;
        bool shortTrace;
        QString name;
    };
    const std::vector<Case> cases = {
        {3, 20, false, "ICC  "},
        {7, 16, true, "TLG  "}, // the link program registers with 16 bytes
        {5, 12, true, "AAS  "}, // source, target and command are enough
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HubTestClient client;
        ASSERT_TRUE(client.connectTo(m_server->port()));
        ASSERT_TRUE(client.registerAs(c.id, c.length));
        const auto answer = client.receive();
        ASSERT_TRUE(answer);
        const Bytes expected = withWord(header(1, c.id, 101), 0x12345678);
        EXPECT_EQ(answer->bytes, expected);
        const QString id = QString::number(c.id);
        EXPECT_TRUE(journal.waitFor({kRecordPacket, "Получен пакет, его длина: " + QString::number(c.length)}));
        EXPECT_TRUE(journal.waitFor({kRecordPacket, "Пришел пакет от ID=" + id + " " + c.name + " на ID=1 Main  команда 1"}));
        EXPECT_TRUE(journal.waitFor({kRecordMessage, "Подключился клиент с ID=" + id + " " + c.name + " с адреса 127.0.0.1"}));
        EXPECT_TRUE(journal.waitFor({kRecordSuccess, "Успешная передача команды 101 для ID=" + id + " " + c.name}));
        EXPECT_EQ(journal.contains({kRecordTrace, "TMainForm::OnClientReceive: Длина пакета меньше длины базовой команды"}),
                  c.shortTrace);
        EXPECT_TRUE(inUi([&] { return router.IsModuleConnected(c.id); }));
        // a cash request waiting for the module is offered its registration
        const std::pair<int, int> offer{common::hubcommand::kRegister, c.id};
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return inUi([&] { return std::count(cash.offers.begin(), cash.offers.end(), offer) == 1; }); }, kWaitMs));

        // A second registration changes nothing and is not answered: the next
        // packet on the line is the answer to the question asked after it.
        ASSERT_TRUE(client.registerAs(c.id, c.length));
        ASSERT_TRUE(client.send(common::ModulePacket(c.id, 1, common::hubcommand::kAskAdminMode)));
        const auto next = client.receive();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->command(), common::hubcommand::kAdminMode);
        EXPECT_EQ(journal.count({kRecordMessage, "Подключился клиент с ID=" + id + " " + c.name + " с адреса 127.0.0.1"}), 1);
    }
    EXPECT_TRUE(journal.waitFor({kRecordMessage, "Connect 127.0.0.1"}));
    // every registration was handled before its question was answered
    for (const Line& line : journal.lines())
        EXPECT_NE(line.type, kRecordError) << line.text.toStdString();
}

// No module speaks as the workstation itself (id 1) or as one past the last: such
// a registration closes the connection and nothing registers under the id.
TEST_F(HubTest, RegistrationUnderTheHubsOwnOrNoModulesIdIsRefused)
{
    for (const int id : {common::hubmodule::kHub, common::hubmodule::kLast + 1}) {
        SCOPED_TRACE(id);
        HubTestClient client;
        ASSERT_TRUE(client.connectTo(m_server->port()));
        ASSERT_TRUE(client.registerAs(id));
        ASSERT_TRUE(client.waitRefused());
        EXPECT_FALSE(inUi([&] { return router.IsModuleConnected(id); }));
    }
}

TEST_F(HubTest, DbSyncModuleGets401Before101)
{
    HubTestClient client;
    ASSERT_TRUE(client.connectTo(m_server->port()));
    ASSERT_TRUE(client.registerAs(4));
    const auto first = client.receive();
    const auto second = client.receive();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->bytes, header(1, 4, 401));
    EXPECT_EQ(second->bytes, withWord(header(1, 4, 101), 0x12345678));
    EXPECT_TRUE(journal.waitFor({kRecordSuccess, "Выдача команды 1 с ID=4 DBS  "}));
    sync(client, 4);
    for (const Line& line : journal.lines())
        EXPECT_NE(line.type, kRecordError) << line.text.toStdString();
}

TEST_F(HubTest, RoutesBetweenModulesByteForByte)
{
    auto icc = module(3);
    auto link = module(7);
    common::ModulePacket packet(3, 7, 555, 64);
    for (int i = 20; i < 64; ++i)
        packet.bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i % 2 ? 0xFF : i);
    packet.setWord(12, 0x01020304); // reserved words travel unchanged
    ASSERT_TRUE(icc->send(packet));
    const auto received = link->receive();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->bytes, packet.bytes);
    EXPECT_TRUE(journal.waitFor({kRecordMessage, "Маршрутизация пакета от ID=3 ICC   на ID=7 TLG   команда 555"}));
    EXPECT_TRUE(journal.waitFor({kRecordSuccess, "Успешная передача команды 555 для ID=7 TLG  "}));
}

// The workstation's own commands to its modules (101-106) are never routed from a
// module: dropped with a line; their neighbours pass as every other command does.
TEST_F(HubTest, AModuleNeverGivesAnotherTheWorkstationsCommands)
{
    auto icc = module(3);
    auto link = module(7);
    for (int command = 100; command <= 107; ++command)
        ASSERT_TRUE(icc->send(common::ModulePacket(3, 7, command)));
    sync(*icc, 3);
    ASSERT_TRUE(icc->send(common::ModulePacket(3, 7, 600)));
    std::vector<int> received;
    for (auto packet = link->receive(); packet; packet = received.back() == 600 ? std::nullopt : link->receive())
        received.push_back(packet->command());
    EXPECT_EQ(received, (std::vector<int>{100, 107, 600}));
    for (int command = 101; command <= 106; ++command)
        EXPECT_EQ(journal.count({kRecordError,
                                 "Пакет от ID=3 ICC   на ID=7 TLG   команда " + QString::number(command)
                                     + " отброшен: эти команды модулям дает только рабочее место"}),
                  1)
            << command;
}

// Before a connection registers, its registration and whatever else it sends are
// kinds of their own: a packet first does not hold the registration's lines back.
// What it sends before is dropped with one line, the packet's own lines unwritten.
TEST_F(HubTest, ARegistrationIsAKindApartFromWhatCameBeforeIt)
{
    HubTestClient peer;
    ASSERT_TRUE(peer.connectTo(m_server->port()));
    ASSERT_TRUE(peer.send(common::ModulePacket(3, 7, common::hubcommand::kRegister))); // not to the hub
    ASSERT_TRUE(peer.send(common::ModulePacket(3, 1, common::hubcommand::kAskAdminMode)));
    ASSERT_TRUE(peer.registerAs(3));
    ASSERT_TRUE(peer.receiveCommand(common::hubcommand::kMinimise));
    EXPECT_EQ(journal.count({kRecordError, "Пакет от незарегистрированного клиента с адреса 127.0.0.1 отброшен"}), 1);
    EXPECT_EQ(journal.count({kRecordPacket, "Пришел пакет от ID=3 ICC   на ID=7 TLG   команда 1"}), 0);
    EXPECT_EQ(journal.count({kRecordPacket, "Пришел пакет от ID=3 ICC   на ID=1 Main  команда 4"}), 0);
    EXPECT_EQ(journal.count({kRecordPacket, "Пришел пакет от ID=3 ICC   на ID=1 Main  команда 1"}), 1);
}

TEST_F(HubTest, UndeliverablePacketComesBackAsNotice)
{
    auto icc = module(3);
    for (const int target : {5, 0}) {
        SCOPED_TRACE(target);
        const Bytes sent = withWord(header(3, target, 200), 0x0BADF00D);
        ASSERT_TRUE(icc->send(common::ModulePacket::fromBytes(sent.data(), static_cast<int>(sent.size()))));
        const auto notice = icc->receive();
        ASSERT_TRUE(notice);
        Bytes expected = header(1, 3, 104);
        expected.insert(expected.end(), sent.begin(), sent.begin() + 20);
        EXPECT_EQ(notice->bytes, expected);
        const QString targetText = QString::number(target) + " " + moduleName(target);
        EXPECT_TRUE(journal.waitFor({kRecordError, "Ошибка передачи команды 200 для ID=" + targetText}));
        EXPECT_TRUE(journal.waitFor(
            {kRecordError,
             "  Не смог маршрутизировать пакет на ID=" + targetText + ". Уведомление о недоставке возвращаем на ID=3 ICC  "}));
    }
    sync(*icc, 3);
    EXPECT_EQ(journal.count({kRecordError, "  Не можем доставить сообщение о недоставке на ID=3 ICC  "}), 0);
}

// A pass takes a share of each connection's packets, so a peer's flood holds the
// others up by a few packets; the rest follow in the next passes, none lost even
// when the peer closes right after sending them.
TEST_F(HubTest, WhatAPeerSentBeyondOnePassIsAllRoutedWhenItCloses)
{
    constexpr int kPackets = 10 * CPacketServer::kPacketsPerPass;
    auto icc = module(3);
    auto link = module(7);
    Bytes burst;
    for (int i = 0; i < kPackets; ++i) {
        const Bytes one = HubTestClient::frame(common::ModulePacket(3, 7, 600 + i));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    ASSERT_LT(burst.size(), std::size_t(common::hubframe::kReceiveBufferSize)); // one read takes them all
    ASSERT_TRUE(icc->sendRaw(burst));
    icc->close();
    for (int i = 0; i < kPackets; ++i) {
        const auto packet = link->receive();
        ASSERT_TRUE(packet) << i;
        EXPECT_EQ(packet->command(), 600 + i);
    }
}

TEST_F(HubTest, AdminModeQuestionIsAnswered)
{
    auto icc = module(3);
    for (const bool mode : {false, true}) {
        window.adminMode = mode;
        ASSERT_TRUE(icc->send(common::ModulePacket(3, 1, common::hubcommand::kAskAdminMode)));
        const auto answer = icc->receive();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->bytes, withWord(header(1, 3, 105), mode ? 1 : 0));
    }
}

TEST_F(HubTest, TwoQuestionsInOneSegmentAreBothAnswered)
{
    auto icc = module(3);
    const Bytes one = HubTestClient::frame(common::ModulePacket(3, 1, common::hubcommand::kAskAdminMode));
    Bytes both = one;
    both.insert(both.end(), one.begin(), one.end());
    ASSERT_TRUE(icc->sendRaw(both));
    EXPECT_TRUE(icc->receiveCommand(common::hubcommand::kAdminMode));
    EXPECT_TRUE(icc->receiveCommand(common::hubcommand::kAdminMode));
}

TEST_F(HubTest, SyncStateOnlyFromDbSyncModule)
{
    auto icc = module(3);
    ASSERT_TRUE(icc->send(common::ModulePacket(3, 1, common::hubcommand::kSyncState1)));
    sync(*icc, 3);
    EXPECT_EQ(inUi([&] { return router.DbSyncState(); }), 0);
    EXPECT_EQ(inUi([&] { return lists.syncChanges; }), 0);

    auto dbs = module(4);
    ASSERT_TRUE(dbs->send(common::ModulePacket(4, 1, common::hubcommand::kSyncState1)));
    sync(*dbs, 4);
    EXPECT_EQ(inUi([&] { return router.DbSyncState(); }), 1);
    ASSERT_TRUE(dbs->send(common::ModulePacket(4, 1, common::hubcommand::kSyncState0)));
    sync(*dbs, 4);
    EXPECT_EQ(inUi([&] { return router.DbSyncState(); }), 0);
    EXPECT_EQ(inUi([&] { return lists.syncChanges; }), 2);
}

TEST_F(HubTest, HubCommandsReachTheirHandlers)
{
    auto icc = module(3);
    ASSERT_TRUE(icc->send(common::ModulePacket(3, 1, common::hubcommand::kRefresh)));
    // The template answers are 551-553 and 651-653; their neighbours are no answers.
    for (const int command : {550, 551, 553, 554, 650, 651, 653, 654})
        ASSERT_TRUE(icc->send(common::ModulePacket(3, 1, command)));
    ASSERT_TRUE(icc->send(common::ModulePacket(3, 1, 777)));
    sync(*icc, 3);
    inUi([&] {
        EXPECT_EQ(lists.paymentRefreshes, 1);
        EXPECT_EQ(telegrams.telegramRefreshes, 1);
        EXPECT_EQ(moduleAnswers.commands, (std::vector<int>{551, 553, 651, 653}));
    });
    // One line for the kind, the others counted with it a minute on.
    EXPECT_TRUE(journal.waitFor({kRecordError, "Получена неизвестная команда от ICC  : 550"}));
    for (const int command : {554, 650, 654, 777})
        EXPECT_EQ(journal.count({kRecordError, "Получена неизвестная команда от ICC  : " + QString::number(command)}), 0);
}

TEST_F(HubTest, CashFrames)
{
    auto cashModule = module(2);
    auto cashFrame = [](int command, int length, const QByteArray& text) {
        common::ModulePacket packet(2, 1, command, length);
        std::copy(text.begin(), text.end(), packet.bytes.begin() + 20);
        return packet;
    };
    ASSERT_TRUE(cashModule->send(cashFrame(250, 119, {})));
    // a text that fills the packet to its end, with no zero byte
    ASSERT_TRUE(cashModule->send(cashFrame(301, 120, QByteArray(100, 'A'))));
    ASSERT_TRUE(cashModule->send(cashFrame(302, 120, platform::fromUnicode(u"Нет бумаги", platform::CodePage::Cp1251))));
    sync(*cashModule, 2);
    inUi([&] { cash.queueExists = true; });
    ASSERT_TRUE(cashModule->send(cashFrame(301, 120, {})));
    ASSERT_TRUE(cashModule->send(cashFrame(302, 120, "x")));
    sync(*cashModule, 2);

    EXPECT_TRUE(journal.waitFor({kRecordError, "Получена команда от кассы: 250 неверный размер (119) вместо 120"}));
    EXPECT_EQ(journal.count({kRecordPacket, "Получена команда от кассы: 301"}), 1); // the rest counted
    inUi([&] {
        const std::vector<std::pair<int, QString>> answers = {{301, QString(100, 'A')}, {302, "Нет бумаги"}, {302, "x"}};
        EXPECT_EQ(cash.answers, answers);
        EXPECT_EQ(cash.queued, std::vector<int>{301});
    });
}

// A live module keeps its id: a second registration under it (another copy of
// the program, or anyone on the machine) is refused and closed, and packets for
// the id still reach the first. Once the holder is gone, a restarted module gets
// the id at once.
TEST_F(HubTest, ALiveModuleKeepsItsId)
{
    auto cashModule = module(2);
    auto link = module(7);
    for (const int id : {2, 7}) {
        SCOPED_TRACE(id);
        HubTestClient intruder;
        ASSERT_TRUE(intruder.connectTo(m_server->port()));
        ASSERT_TRUE(intruder.registerAs(id));
        ASSERT_TRUE(intruder.waitRefused());
        EXPECT_TRUE(journal.waitFor({kRecordError,
                                     "Регистрация с ID=" + QString::number(id) + " " + moduleName(id)
                                         + " с адреса 127.0.0.1 отклонена: модуль уже подключён с адреса "
                                           "127.0.0.1, соединение закрыто"}));
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return connections() == 2; }, kWaitMs));
    inUi([&] { return router.SendPacket(common::ModulePacket(1, 2, 204)); });
    EXPECT_TRUE(cashModule->receiveCommand(204));
    ASSERT_TRUE(link->send(common::ModulePacket(7, 2, 600)));
    EXPECT_TRUE(cashModule->receiveCommand(600));
    EXPECT_TRUE(inUi([&] { return router.IsModuleConnected(2) && router.IsModuleConnected(7); }));

    cashModule->close();
    auto restarted = module(2);
    sync(*restarted, 2);
    EXPECT_EQ(connections(), 2);
}

// Only the installation's modules register: the workstation's own id, ids
// outside the module range and ids without a row in `modules` are refused.
TEST_F(HubTest, OnlyTheInstallationsModulesRegister)
{
    // Each from an address of its own: one address's refusals share one line a minute.
    int host = 10;
    for (const int id : {1, 6, 11, 0, -1}) {
        SCOPED_TRACE(id);
        const QString from = QStringLiteral("127.0.0.%1").arg(++host);
        HubTestClient stranger;
        ASSERT_TRUE(stranger.connectTo(m_server->port(), from.toLatin1().constData()));
        ASSERT_TRUE(stranger.registerAs(id));
        ASSERT_TRUE(stranger.waitRefused());
        EXPECT_TRUE(journal.waitFor({kRecordError,
                                     "Регистрация с ID=" + QString::number(id) + " с адреса " + from
                                         + " отклонена: нет такого модуля, соединение закрыто"}));
        if (id != common::hubmodule::kNone) {
            EXPECT_FALSE(inUi([&] { return router.IsModuleConnected(id); }));
        }
    }
    inUi([&] {
        router.SetModuleIds({3, common::hubmodule::kLast + 1});
        return 0;
    });
    auto icc = module(3);
    for (const int id : {7, common::hubmodule::kLast + 1}) {
        SCOPED_TRACE(id);
        HubTestClient refused;
        ASSERT_TRUE(refused.connectTo(m_server->port()));
        ASSERT_TRUE(refused.registerAs(id));
        ASSERT_TRUE(refused.waitRefused());
    }
}

// A module that registers while the rows of `modules` are still being read (one
// still running from before a restart) is held, not refused, and decided once
// they are known: registered when listed, refused when not. A module that does
// not retry, as the cash register's, would else stay away.
TEST(HubRouter, ARegistrationBeforeTheModulesAreKnownIsDecidedOnceTheyAre)
{
    RecordingJournal journal;
    Window window;
    NoPorts ports;
    ModuleRouter router{journal, window, ports.ports(), [](const std::function<void()>& work) { work(); }};
    router.SetRegisterTimeLimit(std::chrono::milliseconds(300)); // the list takes longer
    CPacketServer server;
    router.attach(server);
    ASSERT_TRUE(server.Start(ModuleRouter::kModuleSlotCount, 0, INADDR_LOOPBACK));
    HubTestClient cashModule;
    HubTestClient unlisted;
    HubTestClient hubsOwnId;
    // Each from an address of its own: one address's refusals share one line a minute.
    ASSERT_TRUE(cashModule.connectTo(server.port()));
    ASSERT_TRUE(unlisted.connectTo(server.port(), "127.0.0.3"));
    ASSERT_TRUE(hubsOwnId.connectTo(server.port(), "127.0.0.4"));
    ASSERT_TRUE(cashModule.registerAs(2));
    ASSERT_TRUE(unlisted.registerAs(6));
    ASSERT_TRUE(hubsOwnId.registerAs(1));
    ASSERT_TRUE(hubsOwnId.waitRefused()); // never a module's id
    // Past the time to register: held, neither answered nor closed.
    EXPECT_FALSE(cashModule.receive(1000));
    EXPECT_FALSE(router.IsModuleConnected(2));

    router.SetModuleIds({2, 3});
    EXPECT_TRUE(cashModule.receiveCommand(common::hubcommand::kMinimise));
    EXPECT_TRUE(router.IsModuleConnected(2));
    ASSERT_TRUE(unlisted.waitRefused());
    EXPECT_TRUE(journal.waitFor({kRecordError,
                                 "Регистрация с ID=6 с адреса 127.0.0.3 отклонена: нет такого модуля, "
                                 "соединение закрыто"}));
    server.Stop();
}

// The list could not be read: a held registration is refused with that reason.
TEST(HubRouter, AHeldRegistrationIsRefusedWhenTheModulesCannotBeRead)
{
    RouterOnServer hub;
    ASSERT_TRUE(hub.server.Start(ModuleRouter::kModuleSlotCount, 0, INADDR_LOOPBACK));
    HubTestClient cashModule;
    ASSERT_TRUE(cashModule.connectTo(hub.server.port()));
    ASSERT_TRUE(cashModule.registerAs(2));
    EXPECT_FALSE(cashModule.receive(300));
    hub.router.ModuleIdsUnread();
    ASSERT_TRUE(cashModule.waitRefused());
    EXPECT_TRUE(hub.journal.waitFor({kRecordError,
                                     "Регистрация с ID=2 с адреса 127.0.0.1 отклонена: список модулей не "
                                     "прочитан, соединение закрыто"}));
    EXPECT_FALSE(hub.router.IsModuleConnected(2));
    hub.server.Stop();
}

TEST(HubRouter, IdsOutsideTheNameTableShowAsUnknown)
{
    const std::pair<int, QString> cases[] = {
        {-1, "Неизвестный"}, {0, "Неизвестный"}, {1, "Main "}, {10, "066  "}, {11, "Неизвестный"}, {1000, "Неизвестный"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(moduleName(id), name) << id;
}

// A connection the module table has no entry left for is closed at once, and
// registers nothing: nothing could route its packets.
TEST(HubRouter, AConnectionBeyondTheTableIsClosed)
{
    RecordingJournal journal;
    Window window;
    NoPorts ports;
    ModuleRouter router{journal, window, ports.ports(), [](const std::function<void()>& work) { work(); }};
    router.SetModuleIds(kInstalledModules);
    // The entries taken by connections without a socket, as the hub thread reports them.
    std::vector<std::unique_ptr<CTcpIpPacketClient>> held;
    for (int i = 0; i < ModuleRouter::kModuleSlotCount; ++i) {
        held.push_back(std::make_unique<CTcpIpPacketClient>());
        router.OnClientConnect(*held.back());
    }
    CTcpIpServer listener;
    ASSERT_TRUE(listener.Listen(0, INADDR_LOOPBACK));
    HubTestClient peer;
    ASSERT_TRUE(peer.connectTo(listener.localPort()));
    CTcpIpPacketClient newcomer;
    ASSERT_TRUE(listener.Accept() && newcomer.TakeAccepted(listener));
    // a registration that came with it, routed in the same pass, registers nothing
    pollfd readable{newcomer.socketHandle(), POLLIN, 0};
    ASSERT_TRUE(peer.registerAs(3) && ::poll(&readable, 1, kWaitMs) == 1 && newcomer.Receive() > 0);
    router.OnClientConnect(newcomer);
    ASSERT_TRUE(newcomer.NextPacket());
    router.OnClientReceive(newcomer);
    EXPECT_FALSE(router.IsModuleConnected(3));
    EXPECT_TRUE(peer.waitClosed());
    for (const ModuleSlot& entry : router.ModuleSlots())
        EXPECT_NE(entry.connection, &newcomer);
    router.OnClientDisconnect(newcomer);
    EXPECT_TRUE(journal.contains({kRecordMessage, "Отсоединился неизвестный клиент"}));
}

// Each newcomer over an address's limit closes the oldest connection still waiting,
// never again one already being closed (its end is reported later).
TEST(HubRouter, EachNewcomerOverTheLimitClosesTheNextOldest)
{
    RecordingJournal journal;
    Window window;
    NoPorts ports;
    ModuleRouter router{journal, window, ports.ports(), [](const std::function<void()>& work) { work(); }};
    std::vector<std::unique_ptr<CTcpIpPacketClient>> held; // no sockets: all from one address
    for (std::size_t count = 1; count <= ModuleRouter::kUnregisteredPerAddress + 3; ++count) {
        held.push_back(std::make_unique<CTcpIpPacketClient>());
        router.OnClientConnect(*held.back());
        std::set<const CTcpIpPacketClient*> closing;
        for (const ModuleSlot& entry : router.ModuleSlots()) {
            if (entry.closing)
                closing.insert(entry.connection);
        }
        std::set<const CTcpIpPacketClient*> oldest;
        for (std::size_t i = ModuleRouter::kUnregisteredPerAddress; i < count; ++i)
            oldest.insert(held[i - ModuleRouter::kUnregisteredPerAddress].get());
        EXPECT_EQ(closing, oldest) << count;
    }
}

// Connections that do not register are limited per address and in all, the
// oldest going first, so however many there are a module still gets in and is
// answered at once.
TEST_F(HubTest, UnregisteredConnectionsNeverKeepAModuleOut)
{
    auto link = module(7);
    struct Case {
        const char* from;
        int count;
    };
    // 19 from .1 (3 over its own limit), then 16 + 16 more: 16 over the limit
    // for all, taken from the oldest, the rest of .1.
    const Case cases[] = {{"127.0.0.1", ModuleRouter::kUnregisteredPerAddress + 3},
                          {"127.0.0.2", ModuleRouter::kUnregisteredPerAddress},
                          {"127.0.0.3", ModuleRouter::kUnregisteredPerAddress}};
    std::vector<std::unique_ptr<HubTestClient>> idle;
    for (const Case& c : cases) {
        for (int i = 0; i < c.count; ++i) {
            idle.push_back(std::make_unique<HubTestClient>());
            ASSERT_TRUE(idle.back()->connectTo(m_server->port(), c.from));
            sync(*link, 7); // one at a time, so which is the oldest is known
        }
    }
    constexpr std::size_t kClosed = 3 + 16;
    for (std::size_t i = 0; i < idle.size(); ++i)
        EXPECT_EQ(idle[i]->waitClosed(i < kClosed ? kWaitMs : 20), i < kClosed) << i;
    EXPECT_TRUE(
        journal.waitFor({kRecordError, "С адреса 127.0.0.1 больше 16 незарегистрированных соединений: самое старое закрыто"}));
    EXPECT_TRUE(
        journal.waitFor({kRecordError, "Незарегистрированных соединений больше 32: самое старое, с адреса 127.0.0.1, закрыто"}));
    auto cashModule = module(2);
    sync(*cashModule, 2);
    EXPECT_TRUE(router.IsModuleConnected(7));
}

// With every module registered the table still takes the unregistered limit and
// the newcomer that makes the oldest go. Over an address's own limit the oldest
// of that address goes, over the limit for all the oldest of all.
TEST_F(HubTest, EveryModuleAndTheUnregisteredLimitFit)
{
    inUi([&] {
        router.SetModuleIds({2, 3, 4, 5, 6, 7, 8, 9, 10});
        return 0;
    });
    std::vector<std::unique_ptr<HubTestClient>> modules;
    for (int id = common::hubmodule::kCash; id <= common::hubmodule::kLast; ++id)
        modules.push_back(module(id));
    HubTestClient& link = *modules[7 - common::hubmodule::kCash];
    struct Case {
        const char* from;
        int count;
    };
    const Case cases[] = {{"127.0.0.2", ModuleRouter::kUnregisteredPerAddress},
                          {"127.0.0.1", ModuleRouter::kUnregisteredPerAddress + 1},
                          {"127.0.0.3", 1}};
    std::vector<std::unique_ptr<HubTestClient>> idle;
    for (const Case& c : cases) {
        for (int i = 0; i < c.count; ++i) {
            idle.push_back(std::make_unique<HubTestClient>());
            ASSERT_TRUE(idle.back()->connectTo(m_server->port(), c.from));
            sync(link, 7);
        }
    }
    EXPECT_TRUE(idle[ModuleRouter::kUnregisteredPerAddress]->waitClosed()); // the first from 127.0.0.1
    EXPECT_TRUE(idle[0]->waitClosed());
    EXPECT_TRUE(
        journal.waitFor({kRecordError, "С адреса 127.0.0.1 больше 16 незарегистрированных соединений: самое старое закрыто"}));
    EXPECT_TRUE(
        journal.waitFor({kRecordError, "Незарегистрированных соединений больше 32: самое старое, с адреса 127.0.0.2, закрыто"}));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return connections() == ModuleRouter::kModuleIdCount + ModuleRouter::kUnregisteredLimit; }, kWaitMs));
}

// Until it has registered, a connection's packets reach nobody and register nothing.
TEST_F(HubTest, AnUnregisteredConnectionMayOnlyRegister)
{
    auto link = module(7);
    HubTestClient peer;
    ASSERT_TRUE(peer.connectTo(m_server->port()));
    ASSERT_TRUE(peer.send(common::ModulePacket(3, 7, common::hubcommand::kRegister))); // a registration not for the hub
    ASSERT_TRUE(peer.send(common::ModulePacket(3, 7, 600)));
    ASSERT_TRUE(peer.send(common::ModulePacket(3, 1, common::hubcommand::kAskAdminMode)));
    EXPECT_TRUE(journal.waitFor({kRecordError, "Пакет от незарегистрированного клиента с адреса 127.0.0.1 отброшен"}));
    EXPECT_FALSE(peer.receive(200));
    ASSERT_TRUE(link->send(common::ModulePacket(7, 1, common::hubcommand::kAskAdminMode)));
    const auto next = link->receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->command(), common::hubcommand::kAdminMode);
    EXPECT_FALSE(inUi([&] { return router.IsModuleConnected(3); }));
}

TEST_F(HubTest, RejectsForeignAndShortPackets)
{
    auto icc = module(3);
    auto link = module(7);
    ASSERT_TRUE(icc->send(common::ModulePacket(5, 7, 600))); // claims to be module 5
    ASSERT_TRUE(icc->sendRaw(HubTestClient::frame(common::ModulePacket(3, 7, 600, 8))));
    sync(*icc, 3);
    EXPECT_TRUE(journal.waitFor({kRecordError, "Пакет от ID=5 пришел по соединению клиента с ID=3 и отброшен"}));
    EXPECT_TRUE(journal.waitFor({kRecordError, "Пакет короче 12 байт отброшен"}));
    // a dropped packet writes its own line alone
    EXPECT_EQ(journal.count({kRecordPacket, "Получен пакет, его длина: 8"}), 0);
    EXPECT_EQ(journal.count({kRecordPacket, "Пришел пакет от ID=5 AAS   на ID=7 TLG   команда 600"}), 0);
    EXPECT_EQ(journal.count({kRecordSuccess, "Успешная передача команды 600 для ID=7 TLG  "}), 0);

    // after unregistering, the connection may register again under another id
    ASSERT_TRUE(icc->send(common::ModulePacket(3, 1, common::hubcommand::kUnregister)));
    ASSERT_TRUE(icc->registerAs(5));
    EXPECT_TRUE(icc->receiveCommand(common::hubcommand::kMinimise));
    EXPECT_TRUE(journal.waitFor({kRecordError, "Отключился клиент с ID=3"}));
    EXPECT_FALSE(inUi([&] { return router.IsModuleConnected(3); }));
}

TEST_F(HubTest, SendPacketChecksLengthAndNamesCommands)
{
    auto icc = module(3);
    window.setNames([](int code) { return code == 103 ? QString("Close") : QString(); });
    const Bytes nineteen(19, 0);
    const Bytes oversized = common::ModulePacket(1, 3, 500, common::hubframe::kOutgoingBufferSize + 1).bytes;
    inUi([&] {
        EXPECT_FALSE(router.SendPacket(nineteen.data(), 19));
        EXPECT_FALSE(router.SendPacket(nineteen.data(), -1));
        EXPECT_FALSE(router.SendPacket(oversized.data(), static_cast<int>(oversized.size())));
        EXPECT_TRUE(router.SendClose(3));
        EXPECT_FALSE(router.SendClose(6));
        EXPECT_TRUE(router.SendRestore(3));
        EXPECT_FALSE(router.SendRestore(6));
        EXPECT_FALSE(router.RefreshModules()); // module 4 is absent
    });
    EXPECT_EQ(journal.count({kRecordError, "Ошибка передачи команды Restore для ID=3ICC  "}), 0);
    EXPECT_EQ(journal.count({kRecordError, "Ошибка передачи команды Restore для ID=6CTK  "}), 1);
    EXPECT_EQ(journal.count({kRecordError, "Неправильная длина сообщения"}), 2);
    EXPECT_TRUE(journal.waitFor({kRecordError, "Сообщение длиной 4097 байт больше буфера передачи"}));
    EXPECT_TRUE(journal.waitFor({kRecordSuccess, "Успешная передача команды Close для ID=3 ICC  "}));
    // the send's own line and the close's, which read alike; none for a close that went
    EXPECT_EQ(journal.count({kRecordError, "Ошибка передачи команды Close для ID=6 CTK  "}), 2);
    EXPECT_EQ(journal.count({kRecordError, "Ошибка передачи команды Close для ID=3 ICC  "}), 0);
    EXPECT_TRUE(journal.waitFor({kRecordError, "Ошибка передачи команды Refresh для ID=4DBS  "}));

    const auto close = icc->receive();
    const auto restore = icc->receive();
    const auto refresh = icc->receive();
    ASSERT_TRUE(close && restore && refresh);
    const Bytes closeBytes{1, 0, 0, 0, 3, 0, 0, 0, 0x67, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(close->bytes, closeBytes);
    EXPECT_EQ(restore->bytes, withWord(header(1, 3, 102), 0x0A0B0C0D));
    EXPECT_EQ(refresh->bytes, header(1, 3, 401));
    // the largest packet the hub sends (the module's own limit may be lower)
    const common::ModulePacket largest(1, 3, 500, common::hubframe::kOutgoingBufferSize);
    EXPECT_TRUE(inUi([&] { return router.SendPacket(largest); }));
    EXPECT_TRUE(journal.waitFor({kRecordSuccess, "Успешная передача команды 500 для ID=3 ICC  "}));
    // A length refused is told by its own line alone.
    EXPECT_EQ(journal.count({kRecordError, "Ошибка передачи команды 500 для ID=3 ICC  "}), 0);
    EXPECT_EQ(journal.count({kRecordError, "Ошибка передачи команды 0 для ID=0 Неизвестный"}), 0);
    EXPECT_FALSE(inUi([&] { return router.SendDbSync(); })); // module 4 is absent
    EXPECT_TRUE(journal.waitFor({kRecordError, "Ошибка передачи команды синхронизации с DB2 для ID=4 DBS  "}));

    // the refresh of the modules is sent only when both take it
    icc->close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !router.IsModuleConnected(3); }, kWaitMs));
    auto dbs = module(4);
    EXPECT_FALSE(inUi([&] { return router.RefreshModules(); })); // module 3 is absent
    auto icc2 = module(3);
    EXPECT_TRUE(inUi([&] { return router.RefreshModules(); }));
}

// A connection has the time limit to register from when it connects, and again
// from when it unregisters.
TEST_F(HubTest, TheTimeToRegisterStartsAtConnectAndAtUnregister)
{
    const auto deadline = [&] {
        for (const ModuleSlot& entry : router.ModuleSlots()) {
            if (entry.connection && entry.id == common::hubmodule::kNone)
                return entry.registerBy;
        }
        return ModuleRouter::Clock::time_point{};
    };
    const std::chrono::seconds limit{10};
    auto before = ModuleRouter::Clock::now();
    HubTestClient silent;
    ASSERT_TRUE(silent.connectTo(m_server->port()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return connections() == 1; }, kWaitMs));
    EXPECT_GE(deadline(), before + limit);
    EXPECT_LE(deadline(), ModuleRouter::Clock::now() + limit);
    silent.close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return connections() == 0; }, kWaitMs));

    auto icc = module(3);
    const int changes = window.modulesChanges;
    before = ModuleRouter::Clock::now();
    ASSERT_TRUE(icc->send(common::ModulePacket(3, 1, common::hubcommand::kUnregister)));
    // the module buttons are redrawn without it
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.modulesChanges == changes + 1; }, kWaitMs));
    EXPECT_GE(deadline(), before + limit);
    EXPECT_LE(deadline(), ModuleRouter::Clock::now() + limit);
}

// The hub is woken for the earliest deadline of the connections still waiting to
// register; a registered module's deadline from its connect and one already being
// closed wake it no more.
TEST_F(HubTest, OnlyConnectionsWaitingToRegisterWakeTheHub)
{
    auto link = module(7); // connected first: its deadline from the connect is the earliest
    // each from its own address, so no journal line is held back for a later minute
    std::vector<std::unique_ptr<HubTestClient>> silent;
    for (const char* from : {"127.0.0.2", "127.0.0.3"}) {
        silent.push_back(std::make_unique<HubTestClient>());
        ASSERT_TRUE(silent.back()->connectTo(m_server->port(), from));
        ASSERT_TRUE(testsupport::waitUntil([&] { return connections() == 1 + int(silent.size()); }, kWaitMs));
    }
    // The hub thread gone, the test may ask for its timer.
    m_server->Stop();
    std::vector<ModuleRouter::Clock::time_point> waiting;
    ModuleRouter::Clock::time_point registered{};
    for (const ModuleSlot& entry : router.ModuleSlots()) {
        if (entry.id == 7)
            registered = entry.registerBy;
        else if (entry.connection)
            waiting.push_back(entry.registerBy);
    }
    ASSERT_EQ(waiting.size(), 2u);
    std::sort(waiting.begin(), waiting.end());
    ASSERT_LT(registered, waiting[0]);
    ASSERT_LT(waiting[0], waiting[1]);
    EXPECT_EQ(router.NextRegisterDeadline(), waiting[0]);
    // the first is late and closed: the second one's deadline is next
    router.DropUnregistered(waiting[0]);
    EXPECT_EQ(router.NextRegisterDeadline(), waiting[1]);
    router.DropUnregistered(waiting[1]);
    EXPECT_EQ(router.NextRegisterDeadline(), ModuleRouter::Clock::time_point::max());
}

TEST_F(HubTest, BroadcastAsksEveryConnectionToSaveItsJournal)
{
    auto icc = module(3);
    HubTestClient unregistered;
    ASSERT_TRUE(unregistered.connectTo(m_server->port()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return connections() == 2; }, kWaitMs));
    // read inside the UI lock: the lines of earlier events are all written then
    const auto linesBefore = inUi([&] { return journal.lines().size(); });
    inUi([&] { router.BroadcastSaveJournal(); });
    const auto a = icc->receive();
    const auto b = unregistered.receive();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->bytes, header(1, 3, 106));
    EXPECT_EQ(b->bytes, header(1, 0, 106));
    EXPECT_EQ(inUi([&] { return journal.lines().size(); }), linesBefore);
}

TEST_F(HubTest, DisconnectFreesTheEntry)
{
    auto icc = module(3);
    auto link = module(7);
    icc->close();
    ASSERT_TRUE(journal.waitFor({kRecordMessage, "Отсоединился клиент с ID=3 ICC  "}));
    EXPECT_FALSE(inUi([&] { return router.IsModuleConnected(3); }));
    // a close mark ends the connection too
    ASSERT_TRUE(link->sendRaw({0xFF, 0x00}));
    EXPECT_TRUE(link->waitClosed());
    ASSERT_TRUE(journal.waitFor({kRecordMessage, "Отсоединился клиент с ID=7 TLG  "}));
}

// A peer looping on its connection from an allowed address, registered or not,
// is journalled once a minute with the count, as refusals are: its connects and
// disconnects, the lines of its packets, and the drop of what it sends unregistered.
TEST_F(HubTest, ConnectsAndDisconnectsAreJournalledOnceAMinute)
{
    constexpr int kLoops = 12;
    constexpr int kLinkRegistrationLength = 16;
    // A registered module's packets are one kind, whatever their command or target.
    auto link = module(7);
    sync(*link, 7);
    sync(*link, 7);
    const Line question{kRecordPacket, "Пришел пакет от ID=7 TLG   на ID=1 Main  команда 4"};
    EXPECT_EQ(journal.count(question), 1);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(link->send(common::ModulePacket(7, 3, common::hubcommand::kRegister)));
        ASSERT_TRUE(link->send(common::ModulePacket(7, 3, common::hubcommand::kUnregister)));
    }
    sync(*link, 7);
    EXPECT_EQ(journal.count({kRecordPacket, "Пришел пакет от ID=7 TLG   на ID=3 ICC   команда 1"}), 0);
    EXPECT_EQ(journal.count({kRecordPacket, "Пришел пакет от ID=7 TLG   на ID=3 ICC   команда 2"}), 0);
    // Its registrations and unregistrations are held back as anyone's are.
    using common::hubcommand::kRegister;
    using common::hubcommand::kUnregister;
    for (const int command : {kRegister, kRegister, kUnregister, kRegister, kUnregister, kRegister})
        ASSERT_TRUE(link->send(common::ModulePacket(7, 1, command)));
    sync(*link, 7);
    EXPECT_EQ(journal.count({kRecordPacket, "Пришел пакет от ID=7 TLG   на ID=1 Main  команда 1"}), 1);
    EXPECT_EQ(journal.count({kRecordPacket, "Пришел пакет от ID=7 TLG   на ID=1 Main  команда 2"}), 1);
    for (int i = 0; i < kLoops; ++i) {
        HubTestClient peer;
        ASSERT_TRUE(peer.connectTo(m_server->port()));
        // Taken before it goes: a peer on this machine that has closed before it is
        // accepted cannot be told whose it is, and is refused.
        ASSERT_TRUE(testsupport::waitUntil([&] { return connections() == 2; }, kWaitMs));
        if (i % 2 == 1) {
            ASSERT_TRUE(peer.registerAs(3, kLinkRegistrationLength));
            ASSERT_TRUE(peer.receiveCommand(common::hubcommand::kMinimise));
        } else {
            ASSERT_TRUE(peer.sendRaw(HubTestClient::frame(common::ModulePacket(3, 7, 600, 8))));
        }
        peer.close();
        ASSERT_TRUE(testsupport::waitUntil([&] { return connections() == 1; }, kWaitMs));
    }
    const Line connected{kRecordMessage, "Connect 127.0.0.1"};
    const Line unregisteredLeft{kRecordMessage, "Отсоединился незарегистрированный клиент с адреса 127.0.0.1"};
    const Line registered{kRecordMessage, "Подключился клиент с ID=3 ICC   с адреса 127.0.0.1"};
    const Line registeredLeft{kRecordMessage, "Отсоединился клиент с ID=3 ICC  "};
    const Line registrationLength{kRecordPacket, "Получен пакет, его длина: 16"};
    const Line registrationTrace{kRecordTrace, "TMainForm::OnClientReceive: Длина пакета меньше длины базовой команды"};
    const Line registration{kRecordPacket, "Пришел пакет от ID=3 ICC   на ID=1 Main  команда 1"};
    const Line shortLength{kRecordPacket, "Получен пакет, его длина: 8"};
    const Line shortDropped{kRecordError, "Пакет короче 12 байт отброшен"};
    for (const Line& line : {connected, unregisteredLeft, registered, registeredLeft, registrationLength, registrationTrace,
                             registration, shortDropped})
        EXPECT_EQ(journal.count(line), 1) << line.text.toStdString();
    EXPECT_EQ(journal.count(shortLength), 0); // a dropped packet writes its own line alone

    // A minute on, the held ones are told with their count (the hub thread gone,
    // the test may stand in for its timer).
    m_server->Stop();
    router.DropUnregistered(ModuleRouter::Clock::now() + RefusalThrottle::kPeriod);
    const auto counted = [](const Line& line, int more) { return Line{line.type, RefusalThrottle::withCount(line.text, more)}; };
    EXPECT_EQ(journal.count(counted(connected, kLoops)), 1);
    EXPECT_EQ(journal.count(counted(unregisteredLeft, kLoops / 2 - 1)), 1);
    EXPECT_EQ(journal.count(counted(registered, kLoops / 2 - 1)), 1);
    EXPECT_EQ(journal.count(counted(registeredLeft, kLoops / 2 - 1)), 1);
    EXPECT_EQ(journal.count(counted(registration, kLoops / 2 - 1)), 1);
    EXPECT_EQ(journal.count(counted(shortDropped, kLoops / 2 - 1)), 1);
}

TEST_F(HubTest, OnlyAllowedAddressesGetInAndSilentPeersAreClosed)
{
    inUi([&] {
        router.SetAllowedAddresses({QStringLiteral("127.0.0.1")});
        router.SetRegisterTimeLimit(std::chrono::milliseconds(300));
        return 0;
    });
    auto link = module(7);
    // 127.0.0.2 stands in for a peer on the network: closed unread, its frame
    // reaches nobody.
    HubTestClient foreign;
    ASSERT_TRUE(foreign.connectTo(m_server->port(), "127.0.0.2"));
    foreign.send(common::ModulePacket(1, 7, common::hubcommand::kClose));
    EXPECT_TRUE(foreign.waitClosed());
    // Refusals are journalled once a minute per address, not once per connect.
    for (int i = 0; i < 5; ++i) {
        HubTestClient again;
        ASSERT_TRUE(again.connectTo(m_server->port(), "127.0.0.2"));
        EXPECT_TRUE(again.waitClosed());
    }
    const Line refused{kRecordError, "Соединение с адреса 127.0.0.2 отклонено: адрес не из разрешённых"};
    EXPECT_TRUE(journal.waitFor(refused));
    EXPECT_EQ(journal.count(refused), 1);
    EXPECT_EQ(0, journal.count({kRecordMessage, "Connect 127.0.0.2"}));
    ASSERT_TRUE(link->send(common::ModulePacket(7, 1, common::hubcommand::kAskAdminMode)));
    const auto next = link->receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->command(), common::hubcommand::kAdminMode);

    // Neither a peer that never registers nor one that unregisters keeps its slot.
    const Line late{kRecordError, "Клиент с адреса 127.0.0.1 не зарегистрировался вовремя, соединение закрыто"};
    HubTestClient silent;
    ASSERT_TRUE(silent.connectTo(m_server->port()));
    EXPECT_TRUE(silent.waitClosed());
    EXPECT_TRUE(journal.waitFor(late));
    auto leaving = module(8);
    ASSERT_TRUE(leaving->send(common::ModulePacket(8, 1, common::hubcommand::kUnregister)));
    EXPECT_TRUE(leaving->waitClosed());
    // The same refusal from the same address within the minute is only counted.
    EXPECT_TRUE(testsupport::waitUntil([&] { return connections() == 1; }, kWaitMs));
    EXPECT_EQ(journal.count(late), 1);
    sync(*link, 7); // a registered module stays
    EXPECT_TRUE(router.IsModuleConnected(7));
}

TEST_F(HubTest, FrameThatCanNeverEndClosesTheConnection)
{
    auto icc = module(3);
    std::vector<unsigned char> endless{0xFF, 0xF0};
    endless.resize(common::hubframe::kReceiveBufferSize + 1000, 0x41);
    ASSERT_TRUE(icc->sendRaw(endless));
    EXPECT_TRUE(icc->waitClosed());
    EXPECT_TRUE(journal.waitFor({kRecordMessage, "Отсоединился клиент с ID=3 ICC  "}));
}

// Module programs started by the workstation must not inherit the hub's sockets:
// an inherited listening socket keeps the port taken after the workstation ends.
// A module's connection is probed, so a peer gone without a word frees its id.
TEST_F(HubTest, SocketsAreClosedOnExecAndModulesKeptAlive)
{
    auto icc = module(3);
    // The hub's sockets as the system lists them (bound to the hub's port: the
    // listening one and the accepted one), not read from the hub's objects, which
    // belong to the hub thread.
    std::vector<int> sockets;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_family == AF_INET
            && ntohs(local.sin_port) == m_server->port())
            sockets.push_back(fd);
    }
    ASSERT_EQ(sockets.size(), 2u);
    for (const int socket : sockets) {
        SCOPED_TRACE(socket);
        const int flags = ::fcntl(socket, F_GETFD);
        ASSERT_NE(flags, -1);
        EXPECT_TRUE(flags & FD_CLOEXEC);
    }
    auto option = [&](int level, int name) {
        int value = 0;
        socklen_t length = sizeof value;
        EXPECT_EQ(::getsockopt(sockets[1], level, name, &value, &length), 0);
        return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    // Found dead within about 30 seconds.
    EXPECT_LE(option(IPPROTO_TCP, TCP_KEEPIDLE) + option(IPPROTO_TCP, TCP_KEEPINTVL) * option(IPPROTO_TCP, TCP_KEEPCNT), 30);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_USER_TIMEOUT), 30000);
    timeval receiveWait{};
    socklen_t length = sizeof receiveWait;
    EXPECT_EQ(::getsockopt(sockets[1], SOL_SOCKET, SO_RCVTIMEO, &receiveWait, &length), 0);
    // A read never waits long on the hub thread (the kernel rounds up to its tick).
    EXPECT_EQ(receiveWait.tv_sec, 0);
    EXPECT_GT(receiveWait.tv_usec, 0);
    EXPECT_LE(receiveWait.tv_usec, 10000);
}

// Under a connect flood the hub takes connections more slowly than a few
// processes can make them. What it has not yet taken must wait in the kernel's
// queue: a connect the kernel drops is sent again only a second later, and a
// module restarted then would wait that long. Here nothing is accepted at all.
TEST(HubSockets, AConnectBurstWaitsForTheHubInsteadOfBeingDropped)
{
    constexpr int kBurst = 1000;
    CTcpIpServer listener;
    ASSERT_TRUE(listener.Listen(0, INADDR_LOOPBACK));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(listener.localPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> peers;
    for (int i = 0; i < kBurst; ++i) {
        const int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(peer, 0);
        const int result = ::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        EXPECT_TRUE(result == 0 || errno == EINPROGRESS);
        peers.push_back({peer, POLLOUT, 0});
    }
    // A dropped connect would be sent again only after a second, and again dropped:
    // with nothing accepted, only a queue that holds the whole burst connects it all.
    int connected = 0;
    testsupport::waitUntil([&] {
        connected = 0;
        for (pollfd& peer : peers) {
            int error = -1;
            socklen_t length = sizeof error;
            if (::poll(&peer, 1, 0) == 1 && ::getsockopt(peer.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                ++connected;
        }
        return connected == kBurst;
    });
    EXPECT_EQ(connected, kBurst);
    for (const pollfd& peer : peers)
        ::close(peer.fd);
}

// Small socket buffers make the kernel refuse frames until the reader catches up:
// the send waits for room instead of failing, and every frame arrives whole and in order.
TEST_F(HubTest, LargePacketsReachASlowReaderWhole)
{
    constexpr int kPackets = 40;
    constexpr int kSmallBuffer = 4096;
    auto link = module(7);
    ::setsockopt(link->socketHandle(), SOL_SOCKET, SO_RCVBUF, &kSmallBuffer, sizeof kSmallBuffer);
    inUi([&] {
        for (const ModuleSlot& entry : router.ModuleSlots()) {
            if (entry.id == 7)
                ::setsockopt(entry.connection->socketHandle(), SOL_SOCKET, SO_SNDBUF, &kSmallBuffer, sizeof kSmallBuffer);
        }
    });
    auto packetNumber = [](int n) {
        common::ModulePacket packet(1, 7, 700, common::hubframe::maxPacketLength(common::hubframe::kPacketBufferSize));
        std::fill(packet.bytes.begin() + 20, packet.bytes.end(), 0xFF); // doubles on the wire
        packet.setWord(12, n);
        return packet;
    };
    int whole = 0;
    std::thread reader([&] {
        for (int n = 0; n < kPackets; ++n) {
            const auto packet = link->receive();
            if (!packet || packet->bytes != packetNumber(n).bytes)
                return;
            ++whole;
        }
    });
    int sent = 0;
    inUi([&] {
        for (int n = 0; n < kPackets; ++n)
            sent += router.SendPacket(packetNumber(n)) ? 1 : 0;
    });
    reader.join();
    EXPECT_EQ(sent, kPackets);
    EXPECT_EQ(whole, kPackets);
}

TEST_F(HubTest, SendToAVanishedModuleIsNotReportedAsDelivered)
{
    auto icc = module(3);
    auto link = module(7);
    linger reset{1, 0};
    ::setsockopt(link->socketHandle(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    link->close();
    // Sends go on until the hub thread has found the connection gone.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !router.SendClose(7); }));
    EXPECT_TRUE(journal.waitFor({kRecordError, "Ошибка передачи команды 103 для ID=7 TLG  "}));
    EXPECT_TRUE(router.SendClose(3)); // other modules are not affected
}

// A module that never reads gets its packets queued; the hub never waits for it,
// so the others go on, and once its queue passes the limit it is closed.
TEST_F(HubTest, AModuleThatNeverReadsStallsNobody)
{
    auto icc = module(3);
    auto stuck = module(5);
    constexpr int kSmallBuffer = 4096;
    ::setsockopt(stuck->socketHandle(), SOL_SOCKET, SO_RCVBUF, &kSmallBuffer, sizeof kSmallBuffer);
    inUi([&] {
        for (const ModuleSlot& entry : router.ModuleSlots()) {
            if (entry.id == 5)
                ::setsockopt(entry.connection->socketHandle(), SOL_SOCKET, SO_SNDBUF, &kSmallBuffer, sizeof kSmallBuffer);
        }
    });
    const common::ModulePacket big(3, 5, 700, 4000);
    int routed = 0;
    // Well below the limit with the kernel's buffers: it stays, and the hub answers others.
    for (; routed < 100; ++routed)
        ASSERT_TRUE(icc->send(big));
    sync(*icc, 3);
    EXPECT_TRUE(router.IsModuleConnected(5));
    bool delivered = true;
    for (int i = 0; i < 1000 && delivered; ++i)
        delivered = inUi([&] { return router.SendPacket(common::ModulePacket(1, 5, 700, 4000)); });
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(journal.waitFor({kRecordError,
                                 "Клиент с ID=5 AAS   с адреса 127.0.0.1 не забирает пакеты: в очереди передачи "
                                 "больше 1024 КБ, соединение закрыто"}));
    EXPECT_TRUE(journal.waitFor({kRecordMessage, "Отсоединился клиент с ID=5 AAS  "}));
    sync(*icc, 3);
}

// The router driven by the test as the hub thread drives it, over real sockets
// but without that thread, so a test decides what happens between two events:
// a connection found closed before its end is reported, a send after a shut.
class DrivenRouter : public ::testing::Test {
protected:
    struct Peer {
        HubTestClient module;
        CTcpIpPacketClient slot;
    };

    void SetUp() override
    {
        router.SetModuleIds(kInstalledModules);
        ASSERT_TRUE(listener.Listen(0, INADDR_LOOPBACK));
    }

    // A connection accepted into a slot and reported to the router.
    std::unique_ptr<Peer> connect()
    {
        auto peer = std::make_unique<Peer>();
        EXPECT_TRUE(peer->module.connectTo(listener.localPort()));
        EXPECT_TRUE(listener.Accept() && peer->slot.TakeAccepted(listener));
        router.OnClientConnect(peer->slot);
        return peer;
    }
    // What the module sent, read into the slot's buffer (not yet routed).
    static bool take(Peer& peer, const Bytes& bytes)
    {
        pollfd readable{peer.slot.socketHandle(), POLLIN, 0};
        return peer.module.sendRaw(bytes) && ::poll(&readable, 1, kWaitMs) == 1 && peer.slot.Receive() > 0;
    }
    // Routes the packets the slot holds; how many there were.
    int route(Peer& peer)
    {
        int routed = 0;
        for (; peer.slot.NextPacket(); ++routed)
            router.OnClientReceive(peer.slot);
        return routed;
    }
    bool deliver(Peer& peer, const common::ModulePacket& packet)
    {
        return take(peer, HubTestClient::frame(packet)) && route(peer) == 1;
    }

    RecordingJournal journal;
    Window window;
    NoPorts ports;
    ModuleRouter router{journal, window, ports.ports(), [](const std::function<void()>& work) { work(); }};
    CTcpIpServer listener;
};

// A module that restarts beside a peer holding more than its address's share of
// unregistered connections: its registration, come after the hub's reads, is read
// before its connection could be closed as the oldest, and it registers.
TEST_F(DrivenRouter, ARegistrationThatCameIsReadBeforeItsConnectionIsClosedForANewcomer)
{
    auto restarted = connect();
    ASSERT_TRUE(restarted->module.registerAs(7)); // sent; the hub has not read it yet
    pollfd readable{restarted->slot.socketHandle(), POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, kWaitMs), 1);
    std::vector<std::unique_ptr<Peer>> flood;
    for (int i = 0; i < ModuleRouter::kUnregisteredPerAddress + 1; ++i)
        flood.push_back(connect());
    EXPECT_TRUE(router.IsModuleConnected(7));
    EXPECT_TRUE(restarted->module.receiveCommand(common::hubcommand::kMinimise));
    // It stays: its question is answered.
    ASSERT_TRUE(deliver(*restarted, common::ModulePacket(7, 1, common::hubcommand::kAskAdminMode)));
    EXPECT_TRUE(restarted->module.receiveCommand(common::hubcommand::kAdminMode));
    // The oldest of the flood made room instead, the one past the address's share.
    EXPECT_TRUE(flood.front()->module.waitClosed());
    EXPECT_EQ(journal.count({kRecordError, "С адреса 127.0.0.1 больше 16 незарегистрированных соединений: самое старое закрыто"}),
              1);
}

// The oldest of them holds a flood it sent without registering, a module's
// registration behind it: only a pass's share is read before it is closed, never
// the flood's whole backlog, so the registration behind the flood is not reached.
TEST_F(DrivenRouter, AConnectionBeingClosedHasOnlyAPassesShareRead)
{
    constexpr int kFlood = 3 * CPacketServer::kPacketsPerPass;
    auto oldest = connect();
    Bytes sent;
    for (int i = 0; i < kFlood; ++i) {
        const Bytes one = HubTestClient::frame(common::ModulePacket(0, 1, 600 + i));
        sent.insert(sent.end(), one.begin(), one.end());
    }
    const Bytes registration = HubTestClient::frame(common::ModulePacket(7, 1, common::hubcommand::kRegister));
    sent.insert(sent.end(), registration.begin(), registration.end());
    ASSERT_LT(sent.size(), std::size_t(common::hubframe::kReceiveBufferSize)); // one read could take it all
    ASSERT_TRUE(oldest->module.sendRaw(sent));                                 // the hub has not read it yet
    pollfd readable{oldest->slot.socketHandle(), POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, kWaitMs), 1);
    std::vector<std::unique_ptr<Peer>> flood;
    for (int i = 0; i < ModuleRouter::kUnregisteredPerAddress; ++i)
        flood.push_back(connect());
    ASSERT_FALSE(router.IsModuleConnected(7));
    EXPECT_TRUE(oldest->module.waitClosed());
    // What was read and not handled stays in the slot's buffer.
    int left = 0;
    while (oldest->slot.NextPacket())
        ++left;
    EXPECT_EQ(kFlood + 1 - CPacketServer::kPacketsPerPass, left);
}

// A connection whose registration was refused is being closed: a registration
// that came with it in the same segment registers nothing.
TEST_F(DrivenRouter, ARefusedConnectionRegistersNothingMore)
{
    auto peer = connect();
    Bytes both = HubTestClient::frame(common::ModulePacket(6, 1, common::hubcommand::kRegister));
    const Bytes valid = HubTestClient::frame(common::ModulePacket(3, 1, common::hubcommand::kRegister));
    both.insert(both.end(), valid.begin(), valid.end());
    ASSERT_TRUE(take(*peer, both));
    ASSERT_EQ(route(*peer), 2);
    EXPECT_FALSE(router.IsModuleConnected(3));
    EXPECT_TRUE(peer->module.waitClosed());
}

// A module whose connection the hub found closed gives its id up at once, before
// its end is reported: the restarted module registers.
TEST_F(DrivenRouter, AModuleWhoseConnectionEndedGivesUpItsId)
{
    auto old = connect();
    ASSERT_TRUE(deliver(*old, common::ModulePacket(3, 1, common::hubcommand::kRegister)));
    ASSERT_TRUE(old->module.receiveCommand(common::hubcommand::kMinimise));
    old->slot.Disconnect();
    auto restarted = connect();
    ASSERT_TRUE(deliver(*restarted, common::ModulePacket(3, 1, common::hubcommand::kRegister)));
    EXPECT_TRUE(restarted->module.receiveCommand(common::hubcommand::kMinimise));
}

// What the hub sends back over a connection that has just been shut is not sent,
// and the journal says so.
TEST_F(DrivenRouter, AnswersThatCannotBeSentAreJournalled)
{
    using common::ModulePacket;
    using common::hubcommand::kRegister;
    const struct {
        std::vector<ModulePacket> first; // routed before the shut
        ModulePacket last;
        std::vector<QString> lines;
    } cases[] = {
        {{}, ModulePacket(3, 1, kRegister), {"Ошибка передачи команды 1 для ID=3 ICC  "}},
        {{},
         ModulePacket(4, 1, kRegister),
         {"Ошибка передачи команды синхронизации с DB2 для ID=4 DBS  ", "Ошибка передачи команды 1 для ID=4 DBS  "}},
        {{ModulePacket(3, 1, kRegister)}, ModulePacket(3, 5, 600), {"  Не можем доставить сообщение о недоставке на ID=3 ICC  "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last.command());
        auto peer = connect();
        for (const ModulePacket& packet : c.first)
            ASSERT_TRUE(deliver(*peer, packet));
        ASSERT_TRUE(take(*peer, HubTestClient::frame(c.last)));
        peer->slot.Shut();
        ASSERT_EQ(route(*peer), 1);
        for (const QString& line : c.lines)
            EXPECT_TRUE(journal.contains({kRecordError, line})) << line.toStdString();
        router.OnClientDisconnect(peer->slot);
    }
}

// A module whose queue passed its limit is told once: what is sent to it later,
// before its end is reported, goes nowhere.
TEST_F(DrivenRouter, AModuleThatTakesNothingIsToldOnce)
{
    auto stuck = connect();
    ASSERT_TRUE(deliver(*stuck, common::ModulePacket(5, 1, common::hubcommand::kRegister)));
    constexpr int kSmallBuffer = 4096;
    ::setsockopt(stuck->module.socketHandle(), SOL_SOCKET, SO_RCVBUF, &kSmallBuffer, sizeof kSmallBuffer);
    ::setsockopt(stuck->slot.socketHandle(), SOL_SOCKET, SO_SNDBUF, &kSmallBuffer, sizeof kSmallBuffer);
    const common::ModulePacket big(1, 5, 700, 4000);
    const Line told{kRecordError,
                    "Клиент с ID=5 AAS   с адреса 127.0.0.1 не забирает пакеты: в очереди передачи больше 1024 КБ, "
                    "соединение закрыто"};
    bool delivered = true;
    for (int i = 0; i < 1000 && delivered; ++i) {
        delivered = router.SendPacket(big);
        // the send that passes the limit is the one that fails
        ASSERT_EQ(journal.count(told), delivered ? 0 : 1) << i;
    }
    ASSERT_FALSE(delivered);
    EXPECT_FALSE(router.SendPacket(big));
    EXPECT_EQ(journal.count(told), 1);
}

// The hub with what it hands to the UI thread held back until the test runs it,
// as while the window is busy.
class HeldUiHub : public ::testing::Test {
protected:
    void SetUp() override
    {
        router.SetModuleIds(kInstalledModules);
        router.attach(server);
        ASSERT_TRUE(server.Start(ModuleRouter::kModuleSlotCount, 0, INADDR_LOOPBACK));
        ASSERT_TRUE(dbs.connectTo(server.port()) && dbs.registerAs(4) && dbs.receiveCommand(common::hubcommand::kMinimise));
    }
    void TearDown() override { server.Stop(); }

    // The packets, then a question whose answer tells they were all handled.
    void send(const std::vector<int>& commands)
    {
        for (const int command : commands)
            ASSERT_TRUE(dbs.send(common::ModulePacket(4, 1, command)));
        ASSERT_TRUE(dbs.send(common::ModulePacket(4, 1, common::hubcommand::kAskAdminMode)));
        ASSERT_TRUE(dbs.receiveCommand(common::hubcommand::kAdminMode));
    }
    // Until nothing is posted: a long hand-off runs in slices, each posting the next.
    void runPosted()
    {
        for (;;) {
            std::vector<std::function<void()>> now;
            {
                std::lock_guard lock(postedLock);
                now.swap(posted);
            }
            if (now.empty())
                return;
            for (auto& work : now)
                work();
        }
    }

    RecordingJournal journal;
    Window window;
    Lists lists;
    Telegrams telegrams;
    Cash cash;
    ModuleCommandPort moduleCommands;
    std::mutex postedLock;
    std::vector<std::function<void()>> posted;
    ModuleRouter router{journal, window, RouterPorts{cash, lists, telegrams, moduleCommands}, [this](std::function<void()> work) {
                            std::lock_guard lock(postedLock);
                            posted.push_back(std::move(work));
                        }};
    CPacketServer server;
    HubTestClient dbs;
};

// The lists are re-read once for a burst of refreshes that came while the UI
// thread was busy, and again for one that comes after.
TEST_F(HeldUiHub, RefreshesWaitingForTheUiAreOne)
{
    for (const int burst : {20, 1}) {
        send(std::vector<int>(std::size_t(burst), common::hubcommand::kRefresh));
        runPosted();
    }
    EXPECT_EQ(lists.paymentRefreshes, 2);
    EXPECT_EQ(telegrams.telegramRefreshes, 2);
}

// Sync states that came while the UI thread was busy are taken once, the latest
// one winning; one that comes after is taken again.
TEST_F(HeldUiHub, SyncStatesWaitingForTheUiAreOneWithTheLatest)
{
    using common::hubcommand::kSyncState0;
    using common::hubcommand::kSyncState1;
    const struct {
        std::vector<int> burst;
        int state;
    } cases[] = {
        {{kSyncState1, kSyncState0, kSyncState1, kSyncState1, kSyncState0}, 0},
        {{kSyncState0, kSyncState1}, 1},
        {{kSyncState0}, 0},
    };
    int changes = 0;
    for (const auto& c : cases) {
        send(c.burst);
        runPosted();
        EXPECT_EQ(lists.syncChanges, ++changes);
        EXPECT_EQ(router.DbSyncState(), c.state);
    }
}

// A module that comes and goes in a loop redraws the window's module buttons
// once for all the changes that came while the UI thread was busy.
TEST_F(HeldUiHub, ModuleChangesWaitingForTheUiAreOne)
{
    runPosted();
    const int before = window.modulesChanges;
    for (int i = 0; i < 10; ++i) {
        HubTestClient icc;
        ASSERT_TRUE(icc.connectTo(server.port()) && icc.registerAs(3) && icc.receiveCommand(common::hubcommand::kMinimise));
        icc.close();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !router.IsModuleConnected(3); }, kWaitMs));
    }
    runPosted();
    EXPECT_EQ(window.modulesChanges, before + 1);
    dbs.close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !router.IsModuleConnected(4); }, kWaitMs));
    runPosted();
    EXPECT_EQ(window.modulesChanges, before + 2);
}

// A module sending more than the window's hand-off holds while the window is
// behind loses nothing: what does not fit waits in its socket, and all of it
// reaches the window in the order sent once the window takes work. A module
// registering meanwhile is still answered at once and its coming reaches the window.
TEST_F(HeldUiHub, AModulesPacketsBeyondWhatTheWindowHoldsWaitAndNoneIsDropped)
{
    send({}); // the registration is through
    runPosted();
    const int before = window.modulesChanges;
    constexpr int kFirst = 20000;
    const int count = int(UiHandOff::kDefaultLimit) + 500;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(dbs.send(common::ModulePacket(4, 1, kFirst + i)));
    ASSERT_TRUE(dbs.send(common::ModulePacket(4, 1, common::hubcommand::kRefresh)));
    ASSERT_TRUE(dbs.send(common::ModulePacket(4, 1, common::hubcommand::kSyncState1)));
    ASSERT_TRUE(dbs.send(common::ModulePacket(4, 1, common::hubcommand::kAskAdminMode)));
    // The question behind them waits unread too: the hub takes nothing more of the
    // module while the window is behind.
    EXPECT_FALSE(dbs.receiveCommand(common::hubcommand::kAdminMode, 1000));
    HubTestClient icc;
    ASSERT_TRUE(icc.connectTo(server.port()) && icc.registerAs(3) && icc.receiveCommand(common::hubcommand::kMinimise));

    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            runPosted();
            return lists.syncChanges == 1;
        },
        kWaitMs));
    ASSERT_TRUE(dbs.receiveCommand(common::hubcommand::kAdminMode));
    std::vector<int> fromModule;
    for (const auto& [command, id] : cash.offers) {
        if (id == 4 && command >= kFirst)
            fromModule.push_back(command);
    }
    ASSERT_EQ(std::size_t(count), fromModule.size());
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(kFirst + i, fromModule[std::size_t(i)]);
    EXPECT_EQ(lists.paymentRefreshes, 1);
    EXPECT_EQ(telegrams.telegramRefreshes, 1);
    EXPECT_EQ(router.DbSyncState(), 1);
    EXPECT_GE(window.modulesChanges, before + 1); // the register's coming (and the sync state)
    for (const Line& line : journal.lines())
        EXPECT_FALSE(line.text.contains(QStringLiteral("не разобрано"))) << line.text.toStdString();
}

// A box the window keeps open holds all the hub's work for the window. A module's
// burst meanwhile holds back that module alone: another module's question is
// answered, a module that went comes back under its id at once, and the register's
// answer is read and reaches its request once the box is closed, as does the whole
// burst, in order.
TEST_F(HeldUiHub, AModulesBurstBehindAnOpenBoxHoldsBackThatModuleAlone)
{
    runPosted();
    const auto registered = [&](HubTestClient& client, int id) {
        return client.connectTo(server.port()) && client.registerAs(id)
            && client.receiveCommand(common::hubcommand::kMinimise).has_value();
    };
    HubTestClient flooding;
    HubTestClient link;
    HubTestClient registerModule;
    ASSERT_TRUE(registered(flooding, 3));
    ASSERT_TRUE(registered(link, 7));
    ASSERT_TRUE(registered(registerModule, 2));
    constexpr int kFirst = 20000;
    int burst = 0;
    for (; burst < 5000; ++burst)
        ASSERT_TRUE(flooding.send(common::ModulePacket(3, 1, kFirst + burst)));
    // On until the hub reads no more of it: its socket takes nothing more. The rest of
    // a packet cut there goes once the window takes work again.
    std::vector<unsigned char> rest;
    for (;;) {
        const auto frame = HubTestClient::frame(common::ModulePacket(3, 1, kFirst + burst));
        const ssize_t written = ::send(flooding.socketHandle(), frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written < 0) {
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
            break;
        }
        ++burst;
        if (std::size_t(written) < frame.size()) {
            rest.assign(frame.begin() + written, frame.end());
            break;
        }
    }
    ASSERT_TRUE(registerModule.send(common::ModulePacket(2, 1, 301)));
    ASSERT_TRUE(dbs.send(common::ModulePacket(4, 1, common::hubcommand::kAskAdminMode)));
    EXPECT_TRUE(dbs.receiveCommand(common::hubcommand::kAdminMode));
    link.close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !router.IsModuleConnected(7); }, kWaitMs));
    HubTestClient relaunched;
    EXPECT_TRUE(registered(relaunched, 7));

    auto restSent = std::async(std::launch::async, [&] { return rest.empty() || flooding.sendRaw(rest); });
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            runPosted();
            return std::count(cash.offers.begin(), cash.offers.end(), std::make_pair(kFirst + burst - 1, 3)) == 1;
        },
        kWaitMs));
    EXPECT_TRUE(restSent.get());
    EXPECT_EQ(std::count(cash.offers.begin(), cash.offers.end(), std::make_pair(301, 2)), 1);
    std::vector<int> taken;
    for (const auto& [command, id] : cash.offers) {
        if (id == 3 && command >= kFirst)
            taken.push_back(command);
    }
    ASSERT_EQ(taken.size(), std::size_t(burst));
    for (int i = 0; i < burst; ++i)
        ASSERT_EQ(taken[std::size_t(i)], kFirst + i);
}

// With the platform's post the UI's part runs on the application's thread, and
// the hub needs that thread for nothing else: while it is held up (a message box,
// a database call waiting for a lock), modules still register, are answered and
// reach each other; the UI's part follows, in order, once the thread is free.
TEST(HubThread, GoesOnWhileTheUiThreadIsHeldUp)
{
    RecordingJournal journal;
    struct ThreadCheck : Window {
        std::atomic<QThread*> seen{nullptr};
        void ModulesChanged() override { seen = QThread::currentThread(); }
    } window;
    Lists lists;
    Telegrams telegrams;
    CashHubPort cash;
    ModuleCommandPort moduleCommands;
    ModuleRouter router{journal, window, RouterPorts{cash, lists, telegrams, moduleCommands}};
    router.SetModuleIds(kInstalledModules);
    CPacketServer server;
    router.attach(server);
    ASSERT_TRUE(server.Start(ModuleRouter::kModuleSlotCount, 0, INADDR_LOOPBACK));

    struct Outcome {
        bool registered = false, answered = false, routed = false;
    };
    // The UI thread waits for the exchange without handling a single event.
    HubTestClient icc;
    HubTestClient link;
    auto exchange = std::async(std::launch::async, [&] {
        Outcome outcome;
        outcome.registered = icc.connectTo(server.port()) && icc.registerAs(3)
            && icc.receiveCommand(common::hubcommand::kMinimise) && link.connectTo(server.port()) && link.registerAs(7)
            && link.receiveCommand(common::hubcommand::kMinimise);
        outcome.answered = icc.send(common::ModulePacket(3, 1, common::hubcommand::kAskAdminMode))
            && icc.receiveCommand(common::hubcommand::kAdminMode);
        outcome.routed = icc.send(common::ModulePacket(3, 7, 600)) && link.receiveCommand(600);
        icc.send(common::ModulePacket(3, 1, common::hubcommand::kRefresh));
        // The refresh has passed the hub once this question is answered.
        icc.send(common::ModulePacket(3, 1, common::hubcommand::kAskAdminMode));
        icc.receiveCommand(common::hubcommand::kAdminMode);
        return outcome;
    });
    ASSERT_EQ(exchange.wait_for(std::chrono::milliseconds(kWaitMs * 3)), std::future_status::ready);
    EXPECT_EQ(window.seen.load(), nullptr); // nothing of the UI's part ran meanwhile
    EXPECT_EQ(lists.paymentRefreshes, 0);
    const Outcome outcome = exchange.get();
    EXPECT_TRUE(outcome.registered);
    EXPECT_TRUE(outcome.answered);
    EXPECT_TRUE(outcome.routed);

    EXPECT_TRUE(testsupport::waitUntil([&] { return lists.paymentRefreshes == 1; }, kWaitMs));
    EXPECT_EQ(window.seen.load(), QCoreApplication::instance()->thread());
    server.Stop();
    EXPECT_FALSE(server.isRunning());
}

} // namespace
