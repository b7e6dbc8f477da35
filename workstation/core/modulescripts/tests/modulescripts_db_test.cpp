// The scripts and commands of the demo installation, read from the private server.
#include "workstation/core/modulescripts/modulecontrol.h"
#include "workstation/core/modulescripts/modulescripts.h"
#include "workstation/core/modulescripts/tests/scriptfakes.h"

#include "common/hubframe/modulepacket.h"
#include "platform/codepage.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"

#include "testsupport/demodatabasetest.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace workstation {
namespace {

// Runs against the demo installation's database on the private server. SetUp stops early when the
// base fixture skipped or failed, so no test body runs with an unconnected m_connection.
class DemoScriptsTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::pointAtPrivateDb(m_connection, *s_db, QStringLiteral("winzelk"));
        m_connection.connect();
    }

    DbConnection m_connection;
    test::FakeModules m_module;
    test::FakeJournal m_journal;
    test::FakeSettings m_settings;
    test::FakeUi m_ui;
    // No payment list, no card and a tick length of 0, so the answer has to arrive through the
    // posted single shot below.
    ModuleScripts m_scripts{ModuleScripts::Services{m_module, m_journal, m_settings, m_ui, nullptr, nullptr, 0}};
};

TEST_F(DemoScriptsTest, TheSubscriberScriptAsksByAccountAndShowsTheName)
{
    m_scripts.LoadModuleCommands(m_connection);
    EXPECT_EQ(m_scripts.Command(550).name, QStringLiteral("Запрос абонента по лицевому счету"));
    EXPECT_EQ(m_scripts.Script(6).comment, QStringLiteral("Карточка абонента по штрихкоду"));

    QByteArray payload = platform::fromUnicode(u"000123", platform::CodePage::Cp1251);
    payload.resize(13, '\0');
    QByteArray name = platform::fromUnicode(u"Сидоров И.И.", platform::CodePage::Cp1251);
    name.resize(255, '\0');
    // 13 + 11 + 255 + 60 = 339 payload bytes. With the 20-byte header the packet is 359 long, as
    // asserted below.
    payload += QByteArray(11, '\0') + name + QByteArray(60, '\0');
    common::ModulePacket answer(5, 1, 551, 20 + int(payload.size()));
    std::memcpy(answer.data() + 20, payload.constData(), payload.size());
    ASSERT_EQ(answer.length(), 359);
    // The answer is posted rather than delivered inside the send, so it arrives after the send
    // returns, while the script waits for it.
    m_module.onSend = [&](const common::ModulePacket&) {
        QTimer::singleShot(0, [&] { (void)m_scripts.OnModuleAnswer(answer.data(), answer.length()); });
    };

    m_scripts.SetVariable(QStringLiteral("ACCOUNT"), QStringLiteral("000123"));
    m_scripts.RunScript(2);
    // A single 550 was sent: 20 header bytes plus 13 bytes of payload make 33.
    ASSERT_EQ(m_module.sent.size(), 1U);
    EXPECT_EQ(m_module.sent[0].command(), 550);
    EXPECT_EQ(m_module.sent[0].length(), 33);
    EXPECT_EQ(m_ui.messages, QStringList{QStringLiteral("Абонент: Сидоров И.И.")});
}

TEST_F(DemoScriptsTest, NothingIsLoadedWithoutAConnection)
{
    // A default DbConnection is never connected, so nothing is loaded from it.
    DbConnection closed;
    m_scripts.LoadModuleCommands(closed);
    EXPECT_TRUE(m_scripts.Commands().empty());
}

TEST_F(DemoScriptsTest, TheModulesToRunAreListedById)
{
    // Other suites rewrite the module rows; the register's row is in every version.
    const std::vector<ControlledModule> modules = LoadControlledModules(m_connection);
    // The module list must hold exactly as many entries as there are rows marked to run.
    const DbResult toRun = m_connection.execute(QStringLiteral("select id from modules where run = 1"));
    ASSERT_EQ(modules.size(), toRun.rows.size());
    // Each id is smaller than the next, so the list is in ascending id order.
    for (size_t i = 1; i < modules.size(); ++i)
        EXPECT_LT(modules[i - 1].id, modules[i].id);
    // Module 2 is found by its id, not by its position in the list.
    const auto cash = std::find_if(modules.begin(), modules.end(), [](const ControlledModule& m) { return m.id == 2; });
    ASSERT_NE(cash, modules.end());
    EXPECT_EQ(cash->caption, QStringLiteral("Касса"));
    EXPECT_EQ(cash->fileName, QStringLiteral("ombrin"));

    DbConnection closed;
    EXPECT_TRUE(LoadControlledModules(closed).empty());
}

} // namespace
} // namespace workstation
