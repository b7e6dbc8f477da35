#include "workstation/core/mainform/mainformcore.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/forms/formservices.h"
#include "workstation/core/forms/modulebuttonstatus.h"
#include "workstation/core/hub/cpacketserver.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/mainform/tests/demoinstallation.h"
#include "workstation/core/mainform/tests/quietview.h"

#include "testsupport/files.h"
#include "testsupport/fulldisk.h"
#include "testsupport/hubtestclient.h"
#include "testsupport/network.h"
#include "testsupport/privatedb.h"
#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"

#include <QDateTime>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace workstation;

namespace {

using namespace mainformtest;
using testsupport::freePort;
using testsupport::HubTestClient;
using testsupport::waitUntil;

// status stays -1 until the core sets one, so an untouched button can be told apart.
struct Button {
    int id;
    QString caption;
    QString fileName;
    int status = -1;
};

class RecordingView : public QuietView {
public:
    // Only panel 3 is kept, since that is the panel whose texts the tests compare.
    void SetStatusText(int panel, const QString& text) override
    {
        if (panel == 3)
            statusTexts << text;
    }
    void SetItemEnabled(const QString& itemName, bool enabled) override { items[itemName] = enabled; }
    void SetMainMenuShown(bool shown) override { menuShown = shown; }
    // onShow lets a test look at the other records at the moment the window is shown.
    void ShowAndRepaint() override
    {
        if (onShow)
            onShow();
    }
    void SetWindowEnabled(bool enabled) override { windowEnabled = enabled; }
    void CloseWindow() override { ++closeCalls; }
    void EndProgram() override { endAsked = true; }
    void AddModuleButton(int moduleId, const QString& caption, const QString& fileName) override
    {
        buttons.push_back({moduleId, caption, fileName});
    }
    int ModuleButtonCount() const override { return int(buttons.size()); }
    // at() throws on an index past the recorded buttons, so a wrong index fails the test loudly.
    int ModuleButtonId(int index) const override { return buttons.at(size_t(index)).id; }
    void SetModuleButtonStatus(int index, int status) override { buttons.at(size_t(index)).status = status; }
    void StartCheckTimer(int intervalMs) override { timerStarts.push_back(intervalMs); }
    void SavePlacement() override { ++placementSaves; }
    // Fixed handles, so a test can find them in hub packets: 0x1234 is expected in the reply to a
    // registration.
    std::int32_t MainWindowHandle() const override { return 0x1234; }
    std::int32_t ModulePanelHandle() const override { return 0x5678; }

    QStringList statusTexts;
    std::map<QString, bool> items;
    bool menuShown = true;
    bool windowEnabled = true;
    int closeCalls = 0;
    bool endAsked = false;
    int placementSaves = 0;
    std::vector<Button> buttons;
    std::vector<int> timerStarts;
    std::function<void()> onShow;
};

// A telegram subsystem that finds the workplace's telegram settings once the
// start-up has read the settings file.
class TelegramWorkplace : public TelegramPort {
public:
    // Keeps a reference to the settings, not a copy, so LoadWorkplace sees the values as they are
    // when it is called. The settings object must outlive this port.
    explicit TelegramWorkplace(const StartupSettings& settings)
        : m_settings(settings)
    {
    }
    bool LoadWorkplace(Host&) override { return !m_settings.Settings().tlgDatabaseName.isEmpty(); }

private:
    const StartupSettings& m_settings;
};

class RecordingLauncher : public ModuleLauncher {
public:
    explicit RecordingLauncher(QStringList& started)
        : m_started(started)
    {
    }
    // Every start counts as successful, and the program name is appended to the test's list.
    bool Start(const QString& program) override
    {
        m_started << program;
        return true;
    }

private:
    QStringList& m_started;
};

class MainFormCoreTest : public DemoModulesTest {
protected:
    void SetUp() override
    {
        DemoModulesTest::SetUp();
        // When the base SetUp skipped or failed, no core is made, and TearDown's reset of an empty
        // pointer does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_core = std::make_unique<MainFormCore>(
            m_view, m_forms,
            [this](const CoreServices& core) {
                WorkstationPorts ports;
                ports.launcher = std::make_unique<RecordingLauncher>(m_started);
                ports.telegrams = std::make_unique<TelegramWorkplace>(core.settings);
                return ports;
            },
            std::make_shared<platform::SystemClock>());
    }

    void TearDown() override { m_core.reset(); }

    void writeSettings(const QByteArray& text) { ASSERT_TRUE(m_dir.write("winzelk.ini", text)); }

    QStringList journal() const { return journalTexts(m_dir.filePath("log")); }

    testsupport::TempFolder m_dir;
    testsupport::ScriptedUi m_ui;
    RecordingView m_view;
    QStringList m_started;
    // m_ui is declared before m_forms, so it is already constructed when m_forms takes it. Members
    // are destroyed in reverse, so m_core goes before the view and forms it uses.
    FormServices m_forms{m_ui};
    std::unique_ptr<MainFormCore> m_core;
};

TEST_F(MainFormCoreTest, AHubPortHeldByAnotherProgramIsSaidAndNoModuleProgramStarts)
{
    // Another installation's hub holds the port.
    CPacketServer other;
    // The port this server got is read back with port() and written into the settings, so the
    // core's hub finds it taken.
    ASSERT_TRUE(other.Start(1, 0, INADDR_LOOPBACK));
    const int hubPort = other.port();
    writeSettings(settingsFile(*m_db, hubPort, int(m_db->port), m_dir.filePath("log")));
    // A busy hub port does not end start-up: Start still succeeds.
    ASSERT_TRUE(m_core->Start(m_dir.path(), m_dir.path()));
    EXPECT_TRUE(m_started.isEmpty()) << m_started.join(' ').toStdString();
    // Named as the link program names a lock's holder: here, this very process.
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const QString said = QStringLiteral("Порт %1 занят (пользователь %2, процесс %3): концентратор не слушает, программы "
                                        "модулей не запускаются")
                             .arg(hubPort)
                             .arg(QString::fromLocal8Bit(account->pw_name))
                             .arg(::getpid());
    EXPECT_TRUE(journal().contains(QStringLiteral("4 ") + said)) << journal().join('\n').toStdString();
    EXPECT_EQ(said, m_view.statusTexts.back());
    // Said while the connection is made too.
    EXPECT_TRUE(m_view.statusTexts.contains(QStringLiteral("Соединение с сервером MySQL; ") + said))
        << m_view.statusTexts.join('\n').toStdString();
    // The hub must not be running after failing to bind.
    EXPECT_FALSE(m_core->Hub()->isRunning());
}

// A journal file a full disk refuses is said where the operator looks; the
// connections wait for a held table as long as the settings say, then ask.
TEST_F(MainFormCoreTest, AFullDiskIsSaidInTheStatusBarAndAHeldTableIsAskedAboutAfterTheSetWait)
{
    // The refused name is today's UTC date with ".log", so the journal's daily file cannot be
    // written.
    testsupport::FullDisk disk({QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log")});
    ASSERT_TRUE(disk.isValid());
    QByteArray settings = settingsFile(*m_db, freePort(), int(m_db->port), disk.path());
    // The settings file has CRLF line ends, so the wait setting is inserted right after the
    // section header.
    settings.replace("[COMMON]\r\n", "[COMMON]\r\nDatabaseLockWait=2\r\n");
    writeSettings(settings);
    ASSERT_TRUE(m_core->Start(m_dir.path(), m_dir.path()));
    // Said, and kept while it lasts: the status texts of start-up and of the
    // telegram exchange do not cover it.
    const QString said = m_view.statusTexts.back();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Невозможно записать файл протокола ")))
        << m_view.statusTexts.join('\n').toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral(": No space left on device. Строки ждут в памяти."))) << said.toStdString();
    // A later panel-3 text from elsewhere must not replace the disk message while the disk is
    // full.
    m_core->Services().window.SetStatusText(3, QStringLiteral("ВХОД ТЛГ"));
    EXPECT_EQ(said, m_view.statusTexts.back());
    disk.makeRoom();
    // The next check writes the kept lines, without waiting for a new one.
    m_core->Timer_CheckTimer();
    EXPECT_EQ(QStringLiteral("Файл протокола снова записывается."), m_view.statusTexts.back());
    m_core->Services().journal.Record(kRecordMessage, QStringLiteral("место есть"));
    // The kept lines include the start line, so the check flushed the earlier lines, not just the
    // new one.
    EXPECT_TRUE(journalTexts(disk.path()).contains(QStringLiteral("3 Программа запущена.")));

    DbConnection& main = m_core->Services().connections.Main();
    // The session's lock wait equals the DatabaseLockWait of 2.
    EXPECT_EQ(QStringLiteral("2"), main.execute(QStringLiteral("select @@lock_wait_timeout")).rows.at(0).at(0));
    DbConnection holder;
    holder.setHostName(m_db->host);
    holder.setPort(int(m_db->port));
    holder.setUser(m_db->user);
    holder.setPassword(m_db->password);
    holder.setDatabase(QStringLiteral("winzelk"));
    // A second connection holds a write lock on `modules`, so the main connection's read waits the
    // 2 seconds and then shows the busy box.
    holder.execute(QStringLiteral("lock tables modules write"));
    m_ui.lines.clear();
    DbQuery read(&main);
    // Returns 1 rather than the 0 that ModuleHubTest::value treats as success.
    EXPECT_EQ(1, DbExecSQL(&read, QStringLiteral("select * from modules"), 1, 1));
    holder.execute(QStringLiteral("unlock tables"));
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("warning\tБаза данных занята\t"))) << m_ui.lines[0].toStdString();
}

TEST_F(MainFormCoreTest, StartsTheModulesAndTheHubAndClosesThemAtTheEnd)
{
    const int hubPort = freePort();
    writeSettings(settingsFile(*m_db, hubPort, int(m_db->port), m_dir.filePath("log")));
    ASSERT_TRUE(m_core->Start(m_dir.path(), m_dir.path()));
    // A successful start shows no box.
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();

    // id order, the cash module left to the cash start-up, ".exe" dropped, an empty
    // name gets a button only, a name with a blank is refused.
    EXPECT_EQ(QStringList({"fakemod3", "fakemod7"}), m_started);
    std::vector<int> ids;
    for (const Button& b : m_view.buttons)
        ids.push_back(b.id);
    // Id 8 (run 0) gets no button; the rest follow id order.
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 7}), ids);
    EXPECT_EQ(QStringLiteral("T"), m_view.buttons.back().caption);
    EXPECT_TRUE(journal().contains("4 Недопустимое имя программы модуля: \"fake mod\"")) << journal().join('\n').toStdString();
    // Five rows have run 1 (ids 2, 3, 4, 5, 7), and "A" is id 3, the second of them.
    EXPECT_TRUE(m_view.statusTexts.contains("Запуск модулей... 2 из 5: A"));
    EXPECT_EQ(QString(), m_view.statusTexts.back());

    EXPECT_EQ(MainFormCore::kFinished, m_core->FirstActivationState());
    EXPECT_GE(m_core->ServerVersion(), 10);
    EXPECT_TRUE(m_core->MainConnected());
    EXPECT_TRUE(m_core->Services().connections.PaymentTypes().active());
    EXPECT_FALSE(m_core->Services().connections.PaymentTypes().isEmpty());
    EXPECT_TRUE(m_view.items["NTlg"]);
    EXPECT_FALSE(m_view.items["MOpen"]); // UseCash=0
    EXPECT_FALSE(m_view.menuShown);      // until the first check tick
    EXPECT_FALSE(m_view.windowEnabled);  // until the creation event

    // A dataset that cannot be opened says so under its caption; the caller goes on.
    DbQuery broken(&m_core->Services().connections.Main());
    broken.setSql(QStringLiteral("select * from no_such_table"));
    EXPECT_FALSE(m_core->OpenDataSet(broken, QStringLiteral("Чтение")));
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines.first().startsWith("message\tWinZelk Телефонно-телеграфный пункт\tЧтение\\nОшибка: "))
        << m_ui.lines.first().toStdString();
    EXPECT_TRUE(m_ui.lines.first().contains("no_such_table"));
    m_ui.lines.clear();

    m_core->FormCreate();
    EXPECT_TRUE(m_view.windowEnabled);
    // FormCreate enables the window and starts the check timer at 300 ms.
    EXPECT_EQ(std::vector<int>{300}, m_view.timerStarts);
    EXPECT_FALSE(m_view.items["MCash"]); // no register identified

    // A module registers: its button turns green.
    ASSERT_TRUE(m_core->Hub() && m_core->Hub()->isRunning());
    EXPECT_EQ(hubPort, m_core->Hub()->port());
    HubTestClient module;
    ASSERT_TRUE(module.connectTo(hubPort));
    ASSERT_TRUE(module.registerAs(3));
    // Buttons follow id order, so index 1 is id 3 and index 0 is the cash module's id 2, which no
    // one registered.
    EXPECT_TRUE(waitUntil([&] { return m_view.buttons[1].status == kModuleConnected; }));
    EXPECT_EQ(kModuleNotConnected, m_view.buttons[0].status);
    std::optional<common::ModulePacket> reply;
    // The first packet is kept once it arrives. Each poll waits only briefly in receive(10).
    waitUntil([&] {
        if (!reply)
            reply = module.receive(10);
        return reply.has_value();
    });
    ASSERT_TRUE(reply) << journal().join('\n').toStdString();
    EXPECT_EQ(101, reply->command());
    // The reply carries the main window handle that RecordingView reports.
    EXPECT_EQ(0x1234, reply->word(common::hubpacket::kPayloadOffset));

    // A click on a status panel that names a module restores it.
    m_core->StatusPanelClicked(QStringLiteral("3"));
    const auto restore = module.receiveCommand(common::hubcommand::kRestore);
    ASSERT_TRUE(restore.has_value());
    EXPECT_EQ(20, restore->length());

    // The database sync module is yellow until it reports its state as synchronised.
    HubTestClient dbSync;
    ASSERT_TRUE(dbSync.connectTo(hubPort));
    ASSERT_TRUE(dbSync.registerAs(common::hubmodule::kDbSync));
    // Index 2 is the button of id 4 in the order above.
    EXPECT_TRUE(waitUntil([&] { return m_view.buttons[2].status == kModuleNotSynchronised; }));
    ASSERT_TRUE(
        dbSync.send(common::ModulePacket(common::hubmodule::kDbSync, common::hubmodule::kHub, common::hubcommand::kSyncState1)));
    EXPECT_TRUE(waitUntil([&] { return m_view.buttons[2].status == kModuleConnected; }));

    // Minimising a module that is not running starts it; the command itself finds nobody yet.
    m_core->MinimizeModule(8, QStringLiteral("fakemod8"));
    EXPECT_EQ(QStringLiteral("fakemod8"), m_started.last());
    EXPECT_TRUE(journal().contains("4 Ошибка передачи команды Свернуть для ID=8 MAIL "));
    // Id 3 is connected, so no new start is recorded and fakemod8 stays last.
    m_core->StartModule(3, QStringLiteral("fakemod3")); // connected: not started again
    EXPECT_EQ(QStringLiteral("fakemod8"), m_started.last());

    m_forms.settings.Open(m_dir.path());
    m_core->FormClose();
    // The second call must change nothing: one placement save and one stop line.
    m_core->FormClose(); // once only
    const auto close = module.receiveCommand(common::hubcommand::kClose);
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(20, close->length());
    EXPECT_EQ(1, m_view.placementSaves);
    const QStringList lines = journal();
    EXPECT_EQ(QStringLiteral("3 Программа запущена."), lines.first());
    EXPECT_EQ(QStringLiteral("3 Программа остановлена"), lines.last());
    EXPECT_EQ(1, lines.count("3 Программа остановлена"));
    // The ids nobody registered under get the two error lines each.
    EXPECT_TRUE(lines.contains("4 Ошибка передачи команды Close для ID=10 066  "));
    // The registered id 3 receives its close, so no error line is written for it.
    EXPECT_FALSE(lines.contains("4 Ошибка передачи команды Close для ID=3 ICC  "));
}

TEST_F(MainFormCoreTest, WaysStartUpEnds)
{
    for (const StartUpFailure& c : startUpFailures()) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the fixture: the core from the previous pass is dropped, the folder
        // and records are cleared, and the view is reset by assignment. SetUp then builds a new
        // core.
        TearDown();
        ASSERT_TRUE(m_dir.clear());
        m_ui.lines.clear();
        m_started.clear();
        m_view = RecordingView();
        SetUp();
        if (c.settingsFile)
            writeSettings(settingsFile(*m_db, freePort(), c.unreachableServer ? freePort() : int(m_db->port),
                                       m_dir.filePath("log"), c.without));

        // Start returns true only when a settings file exists. In the other two cases it still
        // returns true, although the program is asked to end.
        EXPECT_EQ(c.settingsFile, m_core->Start(m_dir.path(), m_dir.path()));
        ASSERT_FALSE(m_ui.lines.isEmpty());
        EXPECT_TRUE(m_ui.lines.first().startsWith(c.box)) << m_ui.lines.first().toStdString();
        EXPECT_EQ(1, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
        if (c.unreachableServer) {
            EXPECT_TRUE(m_ui.lines.first().endsWith(" !!! \\nПриложение будет закрыто"));
        }
        EXPECT_TRUE(m_view.endAsked);
        EXPECT_FALSE(m_core->SettingsValid());
        EXPECT_FALSE(m_core->MainConnected());
        EXPECT_TRUE(m_started.isEmpty());
        EXPECT_TRUE(m_view.buttons.empty());
        EXPECT_EQ(c.journalStarted, journal().contains("3 Программа запущена."));
        EXPECT_EQ(c.journalStarted, m_core->JournalOpen());
        // The first activation stays kNotStarted only when there was no settings file.
        EXPECT_EQ(!c.settingsFile, m_core->FirstActivationState() == MainFormCore::kNotStarted);
        // Each of them ends with the window closed, by the first activation or the show event.
        m_core->FormShow();
        EXPECT_GT(m_view.closeCalls, 0);
    }
}

// The journal's server is tried once the window is up and before the main
// connection: a server that is down gives the same two boxes in the same order,
// over the window.
TEST_F(MainFormCoreTest, TheJournalConnectsOnceTheWindowIsUpBeforeTheMainConnection)
{
    // Both ports are fresh free ports, so the database server is unreachable.
    QByteArray settings = settingsFile(*m_db, freePort(), freePort(), m_dir.filePath("log"));
    // Checked so the replace below really turns the journal database on; without the line, the
    // test would run with it off.
    ASSERT_TRUE(settings.contains("SaveProtocolToMySQL=0"));
    writeSettings(settings.replace("SaveProtocolToMySQL=0", "SaveProtocolToMySQL=1"));
    // -1 until the window is shown. 0 then proves both boxes came after the window.
    qsizetype boxesBeforeWindow = -1;
    m_view.onShow = [&] { boxesBeforeWindow = m_ui.lines.size(); };

    m_core->Start(m_dir.path(), m_dir.path());

    EXPECT_EQ(0, boxesBeforeWindow);
    ASSERT_EQ(2, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Журнал не соединился со своей базой данных")))
        << m_ui.lines[0].toStdString();
    EXPECT_TRUE(m_ui.lines[1].contains(QStringLiteral("Ошибка соединения с сервером MySQL"))) << m_ui.lines[1].toStdString();
    EXPECT_TRUE(journal().contains("3 Программа запущена."));
    EXPECT_TRUE(m_view.endAsked);
}

// The journal's own settings are read apart from the rest: unusable, they end the
// program too, the rest of the file being in order.
TEST_F(MainFormCoreTest, UnusableJournalSettingsEndTheProgram)
{
    // Only the journal's size setting is left out, so SettingsValid still holds for the rest of
    // the file.
    writeSettings(settingsFile(*m_db, freePort(), int(m_db->port), m_dir.filePath("log"), {"ProtocolFileMaxSize=1024"}));
    m_core->Start(m_dir.path(), m_dir.path());
    EXPECT_TRUE(m_core->SettingsValid());
    ASSERT_FALSE(m_ui.lines.isEmpty());
    EXPECT_TRUE(m_ui.lines.first().contains(QStringLiteral("Формат INI-файла неверен"))) << m_ui.lines.first().toStdString();
    EXPECT_TRUE(m_view.endAsked);
}

} // namespace

TEST_F(MainFormCoreTest, SavingTheJournalsAsksTheModulesAndUploadsTheDailyFile)
{
    const int hubPort = freePort();
    QByteArray settings = settingsFile(*m_db, hubPort, int(m_db->port), m_dir.filePath("log"));
    settings.replace("SaveProtocolToMySQL=0", "SaveProtocolToMySQL=1");
    writeSettings(settings);
    ASSERT_TRUE(m_core->Start(m_dir.path(), m_dir.path()));
    HubTestClient module;
    ASSERT_TRUE(module.connectTo(hubPort));
    ASSERT_TRUE(module.registerAs(3));
    // Waits until the core sees module 3, so the save command has a receiver.
    ASSERT_TRUE(waitUntil([&] { return m_core->IsModuleConnected(3); }));

    m_core->Services().program.SaveJournals();
    EXPECT_TRUE(module.receiveCommand(common::hubcommand::kSaveJournal).has_value());
    // Every line went to the journal database: the daily file is gone.
    EXPECT_TRUE(journal().isEmpty()) << journal().join('\n').toStdString();
}
