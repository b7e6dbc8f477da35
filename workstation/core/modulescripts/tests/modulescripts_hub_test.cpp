// Scripts from the demo database run over the real hub against the subscriber
// module program: the template bytes go out, the answers come back as variables.
#include "workstation/core/modulescripts/modulescripts.h"
#include "workstation/core/modulescripts/tests/scriptfakes.h"

#include "platform/process.h"
#include "testsupport/hubtestclient.h"
#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"
#include "workstation/core/mainform/tests/modulehubtest.h"
#include "workstation/core/modulescripts/modulecontrol.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/applicationtitle.h"
#include "workstation/core/services/workjournal.h"

#include <QEventLoop>

#include <gtest/gtest.h>

#include <chrono>

#ifndef SUBSCRIBERMODULE_PATH
#error "SUBSCRIBERMODULE_PATH names the built subscriber module"
#endif

using namespace workstation;

namespace {

constexpr int kHubSubscribers = 5;
// The module's answer is waited for 300 ticks: 30 s here where it must come, however
// busy the machine is; 0.6 s where it never fits.
constexpr int kPatientTickMs = 100;
constexpr int kShortTickMs = 2;
const QString kAccount = QStringLiteral("0000012345678");

// Starts the subscriber module by its full path; the environment names the hub.
class SubscriberLauncher : public ModuleLauncher {
public:
    ~SubscriberLauncher() override
    {
        for (pid_t pid : m_started)
            platform::closeProcess(pid, std::chrono::milliseconds(2000));
    }
    bool Start(const QString& program) override
    {
        if (program != QLatin1String("subscribermodule"))
            return false;
        const auto pid = platform::startProgramAt(QStringLiteral(SUBSCRIBERMODULE_PATH));
        if (pid)
            m_started.push_back(*pid);
        return pid.has_value();
    }

private:
    std::vector<pid_t> m_started;
};

struct RecordingCard : SubscriberCardPort {
    std::vector<QByteArray> cards;
    void Fill(const unsigned char* packet, int length) override
    {
        cards.emplace_back(reinterpret_cast<const char*>(packet), length);
    }
};

class ModuleScriptsHubTest : public mainformtest::ModuleHubTest {
protected:
    ModuleScriptsHubTest()
        : ModuleHubTest("SUBSCRIBER", QStringLiteral("subscribermodule"))
    {
    }

    static void SetUpTestSuite() { s_loaded = loadDemo("(5, 'Абоненты', 'subscribermodule', 1), (6, 'К', '', 0)"); }

    // The start-up with the subscriber module started and registered.
    void start()
    {
        ModuleHubTest::start(m_view, {{"Debug=0", "Debug=1"}}, [this](const CoreServices& core) {
            WorkstationPorts ports;
            ports.launcher = std::make_shared<SubscriberLauncher>();
            m_scripts = std::make_shared<ModuleScripts>(
                ModuleScripts::Services{core.modules, m_journal, core.settings, m_windows, nullptr, m_card, m_tickMs});
            ports.moduleCommands = m_scripts;
            return ports;
        });
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(testsupport::waitUntil([this] { return m_core->IsModuleConnected(kHubSubscribers); }));
    }

    // What the scripts wrote, traces too (the work journal's files hold no traces).
    QStringList journal() const { return m_journal.lines; }

    int m_tickMs = kPatientTickMs;
    mainformtest::QuietView m_view;
    test::FakeJournal m_journal;
    test::FakeUi m_windows;
    std::shared_ptr<RecordingCard> m_card = std::make_shared<RecordingCard>();
    std::shared_ptr<ModuleScripts> m_scripts;
};

TEST_F(ModuleScriptsHubTest, TheAccountScriptFetchesTheSubscribersName)
{
    start();
    m_scripts->SetVariable(QStringLiteral("ACCOUNT"), kAccount);
    m_scripts->RunScript(2);

    EXPECT_EQ(m_windows.captions, QStringList{QStringLiteral("Запрос абонента, ждите")});
    EXPECT_EQ(m_windows.messages, QStringList{QStringLiteral("Абонент: Смирнов Иван Петрович")});
    EXPECT_EQ(m_scripts->Variable(QStringLiteral("PHONE")), QStringLiteral("4951234567"));
    EXPECT_EQ(m_scripts->Variable(QStringLiteral("CLIENT_TYPE")), QStringLiteral("Физическое лицо"));
    EXPECT_EQ(m_scripts->AccessProgressForm(), nullptr);
    EXPECT_TRUE(journal().contains(QStringLiteral("Шлем пакет: dest = 5; command = 550")));

    // An account the module does not know: the failure answer, its error text, and
    // the message after the wait is not shown.
    m_windows.messages.clear();
    m_scripts->SetVariable(QStringLiteral("ACCOUNT"), QStringLiteral("9999999999999"));
    m_scripts->RunScript(2);
    EXPECT_EQ(m_windows.messages, QStringList{QStringLiteral("Абонент не найден")});
}

TEST_F(ModuleScriptsHubTest, AnswersThatDoNotFitEndTheWaitOnlyByTimeOut)
{
    // Silent, one byte short, an unknown code: the wait runs out.
    m_tickMs = kShortTickMs;
    for (const char* action : {"silent", "short", "unknown"}) {
        SCOPED_TRACE(action);
        script(QByteArray("550 ") + action + "\n");
        start();
        m_windows.messages.clear();
        m_scripts->ClearVariables();
        m_scripts->SetVariable(QStringLiteral("ACCOUNT"), kAccount);
        m_scripts->RunScript(2);
        // "short" carries the success code but not all its fields: nothing is read
        // from it and the wait does not end on it.
        EXPECT_EQ(m_scripts->Variable(QStringLiteral("NAME")), QString());
        EXPECT_EQ(m_windows.messages, QStringList{QStringLiteral("Абонент не найден")});
        m_core.reset();
    }
}

TEST_F(ModuleScriptsHubTest, TwoAnswersInOneWriteEndOneWait)
{
    script("550 double\n");
    start();
    m_scripts->SetVariable(QStringLiteral("ACCOUNT"), kAccount);
    m_scripts->RunScript(2);
    EXPECT_EQ(m_windows.messages, QStringList{QStringLiteral("Абонент: Смирнов Иван Петрович")});
    // The second copy finds no wait and changes nothing; the hub journals it.
    ASSERT_TRUE(testsupport::waitUntil([this] {
        return ModuleHubTest::journal().filter(QStringLiteral("модуля с ID=5 отброшен: ответа никто не ждёт")).size() == 1;
    }));
    EXPECT_EQ(journal().filter(QStringLiteral("От абонента прилетело:")).size(), 1);
    EXPECT_EQ(m_scripts->AccessProgressForm(), nullptr);
}

TEST_F(ModuleScriptsHubTest, TheCardAnswerIsJournalledAndFillsTheCard)
{
    start();
    m_scripts->SetVariable(QStringLiteral("ACCOUNT"), kAccount);
    m_scripts->RunScript(6);

    EXPECT_EQ(m_windows.captions, QStringList{QStringLiteral("Карточка абонента")});
    EXPECT_TRUE(m_windows.messages.isEmpty());
    ASSERT_EQ(m_card->cards.size(), 1U);
    EXPECT_EQ(m_card->cards[0].size(), 1176);
    const QStringList lines = journal();
    EXPECT_TRUE(lines.contains(QStringLiteral("Уря!!! AAS_RETURN_CODE_BARCODE_OK")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\nЛицевой счет:0000012345678\nНомер телефона: 4951234567\nТип клиента: "
                                              "Физическое лицо")))
        << lines.join('|').toStdString();
    const QStringList vendors = lines.filter(QStringLiteral("\nVendors "));
    ASSERT_EQ(vendors.size(), 1);
    EXPECT_TRUE(vendors[0].contains(QStringLiteral("id=1 name=Интернет по договору"))) << vendors[0].toStdString();

    // No card for an unknown account: 653 ends the wait with its error text.
    m_scripts->SetVariable(QStringLiteral("ACCOUNT"), QStringLiteral("1"));
    m_scripts->RunScript(6);
    EXPECT_EQ(m_windows.messages, QStringList{QStringLiteral("Карточка абонента не найдена")});
    EXPECT_EQ(m_card->cards.size(), 1U);
}

TEST_F(ModuleScriptsHubTest, TheControlWindowsCommandsReachTheModules)
{
    start();
    testsupport::HubTestClient other;
    ASSERT_TRUE(other.connectTo(qEnvironmentVariableIntValue("SUBSCRIBER_HUB_PORT")));
    ASSERT_TRUE(other.registerAs(6));
    ASSERT_TRUE(testsupport::waitUntil([this] { return m_core->IsModuleConnected(6); }));
    ASSERT_TRUE(other.receiveCommand(101)); // the hub's answer to the registration
    ModuleControl control(m_core->Services().modules, m_core->Services().window);

    control.Minimise(6);
    control.Restore(6);
    control.Minimise(8); // not connected: nothing
    for (const char* bytes :
         {"010000000600000065000000000000000000000000000000", "010000000600000066000000000000000000000000000000"}) {
        const auto packet = other.receive();
        ASSERT_TRUE(packet);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(packet->data()), packet->length()).toHex().toStdString(), bytes);
    }
    control.Stop(6);
    const auto stop = other.receive();
    ASSERT_TRUE(stop);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stop->data()), stop->length()).toHex().toStdString(),
              "0100000006000000670000000000000000000000");

    // Another module's close, passed on as a hub that routes everything would, is
    // nothing to the subscriber module: it still answers the question after it.
    ASSERT_TRUE(m_core->Services().modules.SendPacket(common::ModulePacket(6, kHubSubscribers, 103)));
    m_scripts->SetVariable(QStringLiteral("ACCOUNT"), kAccount);
    m_scripts->RunScript(2);
    EXPECT_EQ(m_windows.messages, QStringList{QStringLiteral("Абонент: Смирнов Иван Петрович")});

    // The subscriber module ends on its stop; a connected module is not started again.
    control.Start({kHubSubscribers, QStringLiteral("Абоненты"), QStringLiteral("subscribermodule")});
    control.Stop(kHubSubscribers);
    EXPECT_TRUE(testsupport::waitUntil([this] { return !m_core->IsModuleConnected(kHubSubscribers); }));
    const auto stray = other.receive(100);
    EXPECT_FALSE(stray) << stray->command();
}

} // namespace
