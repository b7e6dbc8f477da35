// The hub tried as an attacker would, against the real start-up, the real hub and
// the ombrin cash module program: what a peer may say, from where, and as whom;
// the hub going on while the UI thread is held up; a hub port held by another
// program.
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/hub/cpacketserver.h"
#include "workstation/tests/cashhubtest.h"

#include "platform/codepage.h"
#include "platform/inifile.h"
#include "testsupport/hubtestclient.h"
#include "testsupport/listeningpeer.h"
#include "testsupport/qtprinters.h"
#include "testsupport/wait.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

using namespace workstation;
using testsupport::HubTestClient;
using testsupport::waitUntil;

namespace {

constexpr int kLinkId = common::hubmodule::kLink;
const QString kCashBox = QStringLiteral("message\tМодуль управления кассой\t");

// From the workstation to the cash module: a Z report (closes the register's shift).
common::ModulePacket zReport(int source = common::hubmodule::kHub)
{
    common::ModulePacket packet(source, common::hubmodule::kCash, 203, 24);
    packet.setWord(20, 0);
    return packet;
}

// From the cash module to the workstation: an answer with a text.
common::ModulePacket cashAnswer(int command, const QString& text = {}, int source = common::hubmodule::kCash)
{
    common::ModulePacket packet(source, common::hubmodule::kHub, command, ModuleRouter::kCashFrameLength);
    const QByteArray bytes = platform::fromUnicode(text, platform::CodePage::Cp1251);
    std::copy(bytes.begin(), bytes.end(), packet.bytes.begin() + 20);
    return packet;
}

// A module comes up and talks through the hub: registers, asks the hub a question
// and reaches another module.
struct Exchange {
    bool registered = false;
    bool answered = false;
    bool routed = false;
};
Exchange exchangeThroughTheHub(int port)
{
    Exchange result;
    HubTestClient icc;
    HubTestClient other;
    result.registered = icc.connectTo(port) && icc.registerAs(3) && icc.receiveCommand(common::hubcommand::kMinimise)
        && other.connectTo(port) && other.registerAs(9) && other.receiveCommand(common::hubcommand::kMinimise);
    result.answered = icc.send(common::ModulePacket(3, 1, common::hubcommand::kAskAdminMode))
        && icc.receiveCommand(common::hubcommand::kAdminMode);
    result.routed = icc.send(common::ModulePacket(3, 9, 600)) && other.receiveCommand(600);
    return result;
}

class HubGuardTest : public workstation::tests::CashHubTest {
protected:
    int hubPort() const { return m_core->Hub()->port(); }

    // What the operator was shown besides the printed X report's figures.
    QString toldBesidesTheXReport() const
    {
        QStringList told = m_ui.lines;
        told.removeIf([](const QString& line) {
            return line.startsWith(QStringLiteral("information\tПечать Х - отчета\tХ-отчет напечатан кассой."));
        });
        return told.join('\n');
    }

    // The register's shift number as ombrin keeps it; a Z report counts it on.
    int registerShift() const { return int(platform::IniFile(m_dir.filePath("ombrin.state")).readInteger("STATE", "Shift", 41)); }

    int journalCount(const QString& prefix) const
    {
        const QStringList lines = journal();
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(prefix); }));
    }

    bool journalHas(const QString& line) const
    {
        return waitUntil([&] { return journal().contains(line); });
    }
};

TEST_F(HubGuardTest, OnlyARegisteredModuleSpeaksAndOnlyAsItself)
{
    startIdentified();
    ASSERT_FALSE(HasFatalFailure());
    // The link program's stand-in, which must hear nothing forged.
    HubTestClient link;
    ASSERT_TRUE(link.connectTo(hubPort()));
    ASSERT_TRUE(link.registerAs(kLinkId));
    ASSERT_TRUE(link.receiveCommand(common::hubcommand::kMinimise));

    const QString refused = QStringLiteral("4 Соединение с адреса 127.0.0.2 отклонено: адрес не из разрешённых");
    const QString unregistered = QStringLiteral("4 Пакет от незарегистрированного клиента с адреса 127.0.0.1 отброшен");
    const auto dropped = [](int target, const char* command) {
        return QStringLiteral(
                   "4 Пакет от ID=3 ICC   на ID=%1 %2 команда %3 отброшен: эти команды модулям дает только рабочее место")
            .arg(target)
            .arg(workstation::moduleName(target), QString::fromUtf8(command));
    };
    struct Row {
        const char* what;
        const char* from;
        std::optional<int> registerAs; // none: sends without registering
        bool registered;               // the hub takes the registration (answers 101)
        std::vector<common::ModulePacket> frames;
        bool routed;
        QString line;       // what the journal says of it
        QString box;        // the one UI line it may raise
        QString notWritten; // a line held back: the address's refusal of its kind is written once a minute
    };
    std::vector<common::ModulePacket> unknownAnswers;
    for (int command = 900; command <= 904; ++command)
        unknownAnswers.push_back(cashAnswer(command));
    const std::vector<Row> rows = {
        {"a peer on the network orders a Z report", "127.0.0.2", {}, false, {zReport()}, false, refused, {}, {}},
        {"a peer on the network offers to work without receipts",
         "127.0.0.2",
         {},
         false,
         {cashAnswer(303, "Перевести?")},
         false,
         refused,
         {},
         {}},
        {"an unregistered peer orders a Z report", "127.0.0.1", {}, false, {zReport()}, false, unregistered, {}, {}},
        {"an unregistered peer answers for the register",
         "127.0.0.1",
         {},
         false,
         {cashAnswer(302, "Касса взломана")},
         false,
         unregistered,
         {},
         {}},
        {"an unregistered peer sends five unknown answers", "127.0.0.1", {}, false, unknownAnswers, false, unregistered, {}, {}},
        {"a peer registers as the workstation",
         "127.0.0.1",
         1,
         false,
         {zReport()},
         false,
         "4 Регистрация с ID=1 с адреса 127.0.0.1 отклонена: нет такого модуля, соединение закрыто",
         {},
         {}},
        {"a peer registers as no module, another one each time",
         "127.0.0.1",
         11,
         false,
         {zReport(11)},
         false,
         "4 Регистрация с ID=1 с адреса 127.0.0.1 отклонена: нет такого модуля, соединение закрыто",
         {},
         "4 Регистрация с ID=11 с адреса 127.0.0.1 отклонена: нет такого модуля, соединение закрыто"},
        {"module 5 speaks as the workstation to the link program",
         "127.0.0.1",
         5,
         true,
         {common::ModulePacket(1, kLinkId, common::hubcommand::kClose)},
         false,
         "4 Пакет от ID=1 пришел по соединению клиента с ID=5 и отброшен",
         {},
         {}},
        {"module 5 answers as the register",
         "127.0.0.1",
         5,
         true,
         {cashAnswer(302, "Касса взломана")},
         false,
         "4 Пакет от ID=2 пришел по соединению клиента с ID=5 и отброшен",
         {},
         {}},
        {"module 3 answers for the register as itself",
         "127.0.0.1",
         3,
         true,
         {cashAnswer(302, "Касса взломана", 3)},
         false,
         "4 Получена неизвестная команда от ICC  : 302",
         {},
         {}},
        // The workstation's own commands to its modules are never routed from a module.
        {"module 3 closes the register",
         "127.0.0.1",
         3,
         true,
         {common::ModulePacket(3, common::hubmodule::kCash, 103)},
         false,
         dropped(common::hubmodule::kCash, "Закрыть"),
         {},
         {}},
        {"module 3 minimises the link program",
         "127.0.0.1",
         3,
         true,
         {common::ModulePacket(3, kLinkId, 101)},
         false,
         dropped(kLinkId, "Свернуть"),
         {},
         {}},
        {"module 3 restores the link program",
         "127.0.0.1",
         3,
         true,
         {common::ModulePacket(3, kLinkId, 102)},
         false,
         dropped(kLinkId, "Развернуть"),
         {},
         {}},
        {"module 3 closes the link program",
         "127.0.0.1",
         3,
         true,
         {common::ModulePacket(3, kLinkId, 103)},
         false,
         dropped(kLinkId, "Закрыть"),
         {},
         {}},
        {"module 3 sends the link program a non-delivery notice",
         "127.0.0.1",
         3,
         true,
         {common::ModulePacket(3, kLinkId, 104, 40)},
         false,
         dropped(kLinkId, "104"),
         {},
         {}},
        {"module 3 tells the link program the administrator mode",
         "127.0.0.1",
         3,
         true,
         {common::ModulePacket(3, kLinkId, 105, 24)},
         false,
         dropped(kLinkId, "105"),
         {},
         {}},
        {"module 3 asks the link program to save its journal",
         "127.0.0.1",
         3,
         true,
         {common::ModulePacket(3, kLinkId, 106)},
         false,
         dropped(kLinkId, "106"),
         {},
         {}},
        // Modules may talk to each other; the register takes orders only from the workstation.
        {"module 3 asks the register for a Z report",
         "127.0.0.1",
         3,
         true,
         {zReport(3)},
         true,
         "3 Маршрутизация пакета от ID=3 ICC   на ID=2 Cash  команда 203",
         {},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int shiftBefore = registerShift();
        const int routedBefore = journalCount(QStringLiteral("3 Маршрутизация пакета"));
        HubTestClient peer;
        ASSERT_TRUE(peer.connectTo(hubPort(), row.from));
        if (row.registerAs) {
            peer.registerAs(*row.registerAs);
            EXPECT_EQ(row.registered, peer.receiveCommand(common::hubcommand::kMinimise).has_value());
        }
        for (const common::ModulePacket& frame : row.frames)
            peer.send(frame); // a refused peer's may not even leave
        EXPECT_TRUE(journalHas(row.line)) << journal().join('\n').toStdString();
        if (!row.notWritten.isEmpty()) {
            EXPECT_FALSE(journal().contains(row.notWritten));
        }

        // Whatever reached ombrin came before the X report's request.
        EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MXReportClick());
        EXPECT_EQ(shiftBefore, registerShift());
        EXPECT_EQ(routedBefore + (row.routed ? 1 : 0), journalCount(QStringLiteral("3 Маршрутизация пакета")));
        EXPECT_EQ(row.box.isEmpty() ? QString() : row.box, toldBesidesTheXReport());
        m_ui.lines.clear();
        // Nothing reached the link program before its answer to a question of its own.
        ASSERT_TRUE(link.send(common::ModulePacket(kLinkId, 1, common::hubcommand::kAskAdminMode)));
        const auto next = link.receive();
        ASSERT_TRUE(next);
        EXPECT_EQ(common::hubcommand::kAdminMode, next->command());
    }
    EXPECT_TRUE(m_core->Services().modules.IsModuleConnected(common::hubmodule::kCash));

    // A live module keeps its id: a peer that registers as the cash module is
    // refused and closed, and the register's answers still come from ombrin.
    HubTestClient usurper;
    ASSERT_TRUE(usurper.connectTo(hubPort()));
    ASSERT_TRUE(usurper.registerAs(common::hubmodule::kCash));
    ASSERT_TRUE(usurper.waitRefused()); // closed, and never answered with 101
    EXPECT_TRUE(journalHas(QStringLiteral("4 Регистрация с ID=2 Cash  с адреса 127.0.0.1 отклонена: модуль уже подключён с "
                                          "адреса 127.0.0.1, соединение закрыто")));
    const int shiftBefore = registerShift();
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MXReportClick());
    EXPECT_EQ(shiftBefore, registerShift());
    EXPECT_TRUE(toldBesidesTheXReport().isEmpty()) << m_ui.lines.join('\n').toStdString();
    EXPECT_TRUE(m_core->Services().modules.IsModuleConnected(common::hubmodule::kCash));
}

// The cash module program takes the workstation's close only from the workstation:
// a module's close, passed on as a hub that routes everything would, changes nothing.
TEST_F(HubGuardTest, TheCashModuleClosesOnlyOnTheWorkstationsWord)
{
    startIdentified();
    ASSERT_FALSE(HasFatalFailure());
    ModuleSender& hub = m_core->Services().modules;
    ASSERT_TRUE(hub.SendPacket(common::ModulePacket(3, common::hubmodule::kCash, common::hubcommand::kClose)));
    // Taken in order: the answer to the X report's request comes after the close was read.
    const int shiftBefore = registerShift();
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MXReportClick());
    EXPECT_EQ(shiftBefore, registerShift());
    EXPECT_TRUE(toldBesidesTheXReport().isEmpty()) << m_ui.lines.join('\n').toStdString();
    EXPECT_TRUE(hub.IsModuleConnected(common::hubmodule::kCash));

    ASSERT_TRUE(
        hub.SendPacket(common::ModulePacket(common::hubmodule::kHub, common::hubmodule::kCash, common::hubcommand::kClose)));
    EXPECT_TRUE(waitUntil([&] { return !hub.IsModuleConnected(common::hubmodule::kCash); }));
}

// A cash box waits for its OK on the UI thread; the hub goes on meanwhile.
TEST_F(HubGuardTest, TheHubGoesOnWhileACashBoxIsOpen)
{
    script("203 error Нет бумаги\n");
    startIdentified();
    ASSERT_FALSE(HasFatalFailure());
    std::optional<Exchange> meanwhile;
    m_ui.whileShown = [&](const QString&) { meanwhile = exchangeThroughTheHub(hubPort()); };
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MXReportClick());
    EXPECT_EQ(kCashBox + QStringLiteral("Нет бумаги"), m_ui.lines.join('\n'));
    ASSERT_TRUE(meanwhile);
    EXPECT_TRUE(meanwhile->registered);
    EXPECT_TRUE(meanwhile->answered);
    EXPECT_TRUE(meanwhile->routed);
}

// The UI thread waits for a lock of the database that another session holds
// until it has come up through the hub.
TEST_F(HubGuardTest, TheHubGoesOnWhileTheUiThreadWaitsForTheDatabase)
{
    startIdentified();
    ASSERT_FALSE(HasFatalFailure());
    const int port = hubPort();
    std::atomic<bool> held{false};
    auto other = std::async(std::launch::async, [&] {
        DbConnection session;
        session.setHostName(m_db->host);
        session.setPort(int(m_db->port));
        session.setUser(m_db->user);
        session.setPassword(m_db->password);
        session.setTraced(false);
        session.execute(QStringLiteral("SELECT GET_LOCK('hubguard_ui', 30)"));
        held = true;
        const Exchange result = exchangeThroughTheHub(port);
        session.execute(QStringLiteral("SELECT RELEASE_LOCK('hubguard_ui')"));
        return result;
    });
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    DbQuery query(&m_core->Services().connections.Main());
    EXPECT_EQ(0, DbExecSQL(&query, QStringLiteral("SELECT GET_LOCK('hubguard_ui', 30)"), 1, 1));
    const Exchange result = other.get();
    EXPECT_EQ(0, DbExecSQL(&query, QStringLiteral("SELECT RELEASE_LOCK('hubguard_ui')"), 1, 1));
    EXPECT_TRUE(result.registered);
    EXPECT_TRUE(result.answered);
    EXPECT_TRUE(result.routed);
}

// Another account's program listens on the hub's port: nothing may start that
// would connect to it, the cash module included, the start-up does not wait for
// one, and the operator is told whose program holds the port.
TEST_F(HubGuardTest, AHubPortHeldByAnotherProgramStartsNoModuleProgram)
{
    const testsupport::ListeningPeer foreign({testsupport::ListeningPeer::Account::Other, {}, true});
    if (!foreign.started())
        GTEST_SKIP() << foreign.whyNot();
    const int port = foreign.port();
    // The workplace's shift is open.
    ASSERT_TRUE(m_db->exec("INSERT INTO report_mc12 (mc12_id, mc12_date, cash_id, depart, number, smena_date, "
                           "smena_number, oper_id) VALUES (900053, NOW(), 1, 1, 1, CURDATE(), 53, 1)",
                           "winzelk"));

    startCash({}, port);
    const QString said = QStringLiteral("Порт %1 занят (пользователь nobody, процесс %2): концентратор не слушает, программы "
                                        "модулей не запускаются")
                             .arg(port)
                             .arg(foreign.pid());
    EXPECT_EQ(0, m_launcher->startedCount());
    EXPECT_EQ(0, m_ticks->ticks); // no wait for a module that was never started
    EXPECT_EQ(0, m_cash->Cash().m_ID);
    EXPECT_TRUE(journal().contains(QStringLiteral("4 ") + said));
    EXPECT_TRUE(journal().contains(QStringLiteral("4 Программа модуля ombrin не запущена: ") + said));
    ASSERT_FALSE(m_view.statusTexts.isEmpty());
    EXPECT_EQ(QStringLiteral("Смена ОТКРЫТА; ") + said, m_view.statusTexts.back());
    EXPECT_EQ(0, foreign.connections()); // nobody came to the other program
    m_db->exec("DELETE FROM report_mc12 WHERE mc12_id = 900053", "winzelk");
}

} // namespace
