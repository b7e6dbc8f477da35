#pragma once

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/statementmonitor.h"
#include "workstation/core/hub/hubjournal.h"
#include "workstation/core/hub/modulerouter.h"
#include "workstation/core/hub/routerhost.h"
#include "workstation/core/journal/journaltracelogger.h"
#include "workstation/core/mainform/checktimer.h"
#include "workstation/core/mainform/mainformview.h"
#include "workstation/core/mainform/statusbarrules.h"
#include "workstation/core/ports/workstationports.h"
#include "workstation/core/services/applicationtitle.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace workstation {

class CPacketServer;
class CProtocol;
struct FormServices;

inline constexpr char kSettingsFileName[] = "winzelk.ini";

// One module of the toolbar: a row of table `modules` with run = 1.
struct ModuleEntry {
    int id = 0;
    QString barName;
};

// The main window's start-up and stop sequences, hub, timers and module actions,
// without widgets: the window (TMainForm) delegates to it and shows what it asks
// through MainFormView. It owns the core's services (connections, journal, settings,
// hub) and hands the subsystems narrow views of them (CoreServices).
class MainFormCore : private RouterHost,
                     private CheckTimerLogic::Host,
                     private TelegramPort::Host,
                     private ModuleSender,
                     private WorkJournal,
                     private NamedConnections,
                     private StartupSettings,
                     private MainWindowService,
                     private ProgramControl {
public:
    enum FirstActivation : unsigned char { kNotStarted = 0, kPending = 1, kFinished = 2, kUpdating = 3 };
    static constexpr int kCloseGapMs = 100;

    // Builds the subsystems with `factory` (nothing installed when empty); `forms`
    // are the program's, whose settings file Start opens.
    MainFormCore(MainFormView& view, FormServices& forms, const WorkstationPortsFactory& factory,
                 std::shared_ptr<const platform::Clock> clock);
    ~MainFormCore() override;
    MainFormCore(const MainFormCore&) = delete;
    MainFormCore& operator=(const MainFormCore&) = delete;

    // The constructor's start-up work: settings from the folder's "winzelk.ini",
    // the form settings file in formFolder, journal, placement, hub, first
    // activation. False when there is no settings file (the program ends then).
    bool Start(const QString& settingsFolder, const QString& formFolder);
    void FormActivate();
    void FormCreate();
    void FormShow();
    // Runs once; a second close does nothing.
    void FormClose();
    // "Выход": with receipts the register has not answered, asks first.
    bool ConfirmExit();
    void ShutdownModules() override;
    // The destructor's work while the window still exists.
    void Destroy();

    int ReadServerVersion();
    // Opens the dataset; on failure shows caption + "\nОшибка: " + the error.
    bool OpenDataSet(DbQuery& dataset, const QString& caption);
    void RefreshModuleButtons();
    void EnableCashMenus() override;
    void Timer_CheckTimer();
    void ZMonitorLogTrace(const QString& entry);

    // A click on a status panel with this text.
    void StatusPanelClicked(const QString& panelText);
    // The module button popup: start, stop, minimise, restore; a module that is not
    // connected is started first.
    void StartModule(int moduleId, const QString& fileName) override;
    void StopModule(int moduleId);
    void MinimizeModule(int moduleId, const QString& fileName);
    void MaximizeModule(int moduleId, const QString& fileName);
    // Keeps the new administrator password and stores it in the workplace row;
    // throws DbError when that fails.
    void ChangeAdminPassword(const QString& newPassword);

    // The hub's senders.
    bool IsModuleConnected(int id) const override { return m_router.IsModuleConnected(id); }
    bool SendRestore(int id) { return m_router.SendRestore(id); }
    bool SendDbSync() { return m_router.SendDbSync(); }
    bool SendClose(int id) { return m_router.SendClose(id); }

    // What the subsystems get, and the subsystems installed.
    const CoreServices& Services() const { return m_services; }
    CPacketServer* Hub() const { return m_hub.get(); }
    WorkstationPorts& Ports() { return m_ports; }

    const WorkstationSettings& Settings() const override { return m_settings; }
    bool SettingsValid() const { return m_settingsValid; }
    const QString& SettingsPath() const override { return m_settingsPath; }
    void SetUseCash(bool useCash) override { m_settings.useCash = useCash; }
    int FirstActivationState() const { return m_firstActivation; }
    bool FirstCheckTickDone() const { return m_checkTimer.FirstTickDone(); }
    int CheckPeriod() const { return m_checkTimer.CheckPeriod(); }
    int ServerVersion() const { return m_serverVersion; }
    bool MainConnected() const { return m_mainConnected; }
    bool JournalOpen() const { return m_journal != nullptr; }
    bool TlgDatabaseInUse() const override;
    const std::vector<ModuleEntry>& Modules() const { return m_modules; }

    AdminMode& Admin() { return m_admin; }
    DbStatementMonitor& Monitor() { return m_monitor; }

private:
    // The hub's lines: written at once on the UI thread, handed to it from the
    // hub thread (the journal reads the server's clock and uploads through the
    // UI thread's connection).
    class Journalling : public HubJournal {
    public:
        explicit Journalling(MainFormCore& core)
            : m_core(core)
        {
        }
        void record(int recordType, const QString& text) override;
        // Writes what the hub thread has handed over so far (on the UI thread).
        void flush();

    private:
        static constexpr std::size_t kPendingLines = 65536;
        void noteDropped();

        MainFormCore& m_core;
        UiHandOff m_fromHub{{}, kPendingLines};
    };

    WorkstationPorts buildPorts(const WorkstationPortsFactory& factory);
    void journal(int type, const QString& text);
    void status(const QString& text) { SetStatusText(statusbar::kStatusTextPanel, text); }
    QString hubPortMessage() const;
    // Starts a module program, the cash module's too; nothing starts while the
    // hub does not listen, as the program could only reach whoever holds the port.
    bool launchModule(const QString& fileName);
    void loadCommandNames();
    void firstActivation();
    void startHub();
    bool connectMain();
    void upgradeSchema();
    void readModuleIds();
    void startModules();
    void startModuleProgram(const QString& fileName);
    void readWorkplace();
    void wireMonitor();

    // RouterHost
    void ModulesChanged() override;
    std::int32_t MainWindowHandle() override { return m_mainWindowHandle.load(); }
    std::int32_t ModulePanelHandle() override { return m_view.ModulePanelHandle(); }
    QString CommandName(int command) const override;
    bool AdminModeActive() const override { return m_admin.active(); }
    // CheckTimerLogic::Host
    void StopTimer() override { m_view.StopCheckTimer(); }
    void StartTimer(int intervalMs) override { m_view.StartCheckTimer(intervalMs); }
    bool FirstActivationFinished() const override { return m_firstActivation == kFinished; }
    void ScanTlgFolders() override;
    QString ShiftDay() const override { return m_ports.workplace->ShiftDay(); }
    QString ShiftDateForDisplay() const override { return m_ports.workplace->ShiftDateForDisplay(); }
    QDate OfficeToday() override;
    bool AskOpenShift(const QString& question) override;
    void OpenWorkplaceDialog() override { m_view.OpenWorkplaceDialog(); }
    void AllowScanIn() override { m_ports.telegrams->AllowScanIn(); }
    void RestoreMainMenu() override { m_view.SetMainMenuShown(true); }
    // TelegramPort::Host
    void SetTlgMenuEnabled(bool enabled) override { m_view.SetItemEnabled(QStringLiteral("NTlg"), enabled); }
    void SetStatusText(const QString& text) override { status(text); }
    // The launcher of the services object, for the subsystems.
    class LauncherForward : public ModuleLauncher {
    public:
        explicit LauncherForward(MainFormCore& core)
            : m_core(core)
        {
        }
        bool Start(const QString& program) override { return m_core.launchModule(program); }

    private:
        MainFormCore& m_core;
    };
    // ModuleSender
    bool SendPacket(const common::ModulePacket& packet) override { return m_router.SendPacket(packet); }
    // WorkJournal
    void Record(int recordType, const QString& text) override { journal(recordType, text); }
    void Trace(const QString& text) override { m_logger.Log(text); }
    // MainWindowService; while the journal cannot write its file or the hub does not
    // listen, the status text says so too.
    void SetStatusText(int panel, const QString& text) override;
    void BlockUserInput() override;
    void UnblockUserInput() override;
    // NamedConnections
    DbConnection& Main() override { return m_main; }
    DbConnection& Tlg() override { return m_tlg; }
    DbQuery& PaymentTypes() override { return m_zService; }
    // ProgramControl
    void SaveJournals() override;
    bool FirstActivationPending() const override { return m_firstActivation == kPending; }
    void SetUpdateTimerEnabled(bool enabled) override { m_view.SetUpdateTimerEnabled(enabled); }
    void ShowStatus(const QString& text) override;
    void TerminateForUpdate() override;

    MainFormView& m_view;
    FormServices& m_forms;
    QString m_settingsPath;
    WorkstationSettings m_settings;
    bool m_settingsValid = false;
    bool m_started = false;
    bool m_closed = false;
    bool m_activating = false;
    unsigned char m_firstActivation = kNotStarted;
    int m_serverVersion = -1;
    bool m_mainConnected = false;
    bool m_hubListening = false;
    // " (пользователь …, процесс …)": who listens on the hub's port it could not take.
    QString m_hubPortHolder;
    bool m_hubStarted = false; // asked to listen (once the window is up)
    QString m_journalProblem;  // what the status text says while the journal fails
    std::vector<ModuleEntry> m_modules;
    std::atomic<std::int32_t> m_mainWindowHandle{0};
    // Table `commands` for the hub's journal lines, which the hub thread writes too.
    mutable std::mutex m_commandNamesLock;
    QHash<int, QString> m_commandNames;

    DbConnection m_main;
    DbConnection m_tlg;
    DbConnection m_journalConnection;
    DbQuery m_journalQuery{&m_journalConnection};
    DbQuery m_zService{&m_main};
    DbQuery m_commands{&m_main};
    DbQuery m_modulesQuery{&m_main};
    DbQuery m_workplaceQuery{&m_main};
    std::unique_ptr<CProtocol> m_journal;
    JournalTraceLogger m_logger;
    AdminMode m_admin;
    DbStatementMonitor m_monitor;

    int m_inputBlocks = 0;
    LauncherForward m_launcher{*this};
    const std::shared_ptr<const platform::Clock> m_clock;
    const CoreServices m_services{*this, *this, *this, *this, m_admin, *this, m_launcher, *this, m_forms, m_clock};
    WorkstationPorts m_ports;
    Journalling m_hubJournal{*this};
    ModuleRouter m_router;
    std::unique_ptr<CPacketServer> m_hub;
    CheckTimerLogic m_checkTimer{*this, *m_clock, 0};
};

} // namespace workstation
