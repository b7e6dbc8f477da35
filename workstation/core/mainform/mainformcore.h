#pragma once

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/statementmonitor.h"
#include "workstation/core/hub/hubhooks.h"
#include "workstation/core/hub/hubjournal.h"
#include "workstation/core/hub/modulerouter.h"
#include "workstation/core/journal/journaltracelogger.h"
#include "workstation/core/mainform/checktimer.h"
#include "workstation/core/mainform/hooks/cashstartuphooks.h"
#include "workstation/core/mainform/hooks/modulecommandhooks.h"
#include "workstation/core/mainform/hooks/workplacehooks.h"
#include "workstation/core/mainform/mainformview.h"
#include "workstation/core/mainform/modulelauncher.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/telegrams/services/tlgscanhooks.h"
#include "workstation/telegrams/services/tlgworkplace.h"

#include <QString>

#include <memory>
#include <vector>

class CPacketServer;
class CProtocol;

inline const QString kApplicationTitle = QStringLiteral("WinZelk Телефонно-телеграфный пункт");
inline constexpr char kSettingsFileName[] = "winzelk.ini";

// The services of other parts that start-up, the timers and the menus call. A hook
// left empty gets its do-nothing base; the launcher defaults to real processes.
struct MainFormServices {
    std::unique_ptr<WorkplaceHooks> workplace;
    std::unique_ptr<ModuleCommandHooks> moduleCommands;
    std::unique_ptr<CashStartupHooks> cashStartup;
    std::unique_ptr<TlgScanHooks> telegrams;
    std::unique_ptr<ModuleLauncher> launcher;
    std::unique_ptr<HubCashHooks> hubCash;
    std::unique_ptr<HubListHooks> hubLists;
    std::unique_ptr<HubModuleAnswerHooks> hubModuleAnswers;
};

// One module of the toolbar: a row of table `modules` with run = 1.
struct ModuleEntry {
    int id = 0;
    QString barName;
};

// The main window's start-up, shutdown, hub, timers and module actions, without
// widgets: the window (TMainForm) delegates to it and shows what it asks through
// MainFormView.
class MainFormCore : private HubWindowHooks, private CheckTimerLogic::Host, private TlgWorkplaceHost {
public:
    enum FirstActivation : unsigned char { kNotStarted = 0, kPending = 1, kFinished = 2, kUpdating = 3 };
    static constexpr int kHubSlots = 10;
    static constexpr int kCloseGapMs = 100;

    MainFormCore(MainFormView& view, MainFormServices services);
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
    void ShutdownModules();
    // The destructor's work while the window still exists.
    void Destroy();

    int ReadServerVersion();
    // Opens the dataset; on failure shows caption + "\nОшибка: " + the error.
    bool OpenDataSet(DbQuery& dataset, const QString& caption);
    void RefreshModuleButtons();
    void EnableCashMenus();
    void Timer_CheckTimer();
    void ZMonitorLogTrace(const QString& entry);

    // A click on a status panel with this text.
    void StatusPanelClicked(const QString& panelText);
    // The module button popup: start, stop, minimise, restore; a module that is not
    // connected is started first.
    void StartModule(int moduleId, const QString& fileName);
    void StopModule(int moduleId);
    void MinimizeModule(int moduleId, const QString& fileName);
    void MaximizeModule(int moduleId, const QString& fileName);

    // The hub's send operation and senders.
    ModuleRouter& Router() { return m_router; }
    bool SendPacket(const ModulePacket& packet) { return m_router.SendPacket(packet); }
    bool IsModuleConnected(int id) const { return m_router.IsModuleConnected(id); }
    bool SendRestore(int id) { return m_router.SendRestore(id); }
    bool SendDbSync() { return m_router.SendDbSync(); }
    bool SendClose(int id) { return m_router.SendClose(id); }
    CPacketServer* Hub() const { return m_hub.get(); }

    const WorkstationSettings& Settings() const { return m_settings; }
    bool SettingsValid() const { return m_settingsValid; }
    const QString& SettingsPath() const { return m_settingsPath; }
    int FirstActivationState() const { return m_firstActivation; }
    bool FirstCheckTickDone() const { return m_checkTimer.FirstTickDone(); }
    int CheckPeriod() const { return m_checkTimer.CheckPeriod(); }
    int ServerVersion() const { return m_serverVersion; }
    bool MainConnected() const { return m_mainConnected; }
    bool TlgDatabaseInUse() const override;
    const std::vector<ModuleEntry>& Modules() const { return m_modules; }

    CProtocol* Journal() const { return m_journal.get(); }
    JournalTraceLogger& Logger() { return m_logger; }
    DbConnection& MainConnection() { return m_main; }
    DbConnection& TlgConnection() { return m_tlg; }
    DbQuery& ZService() { return m_zService; }
    DbQuery& WorkplaceQuery() { return m_workplaceQuery; }
    DbQuery& TlgWorkplaceQuery() { return m_tlgWorkplaceQuery; }
    AdminMode& Admin() { return m_admin; }
    DbStatementMonitor& Monitor() { return m_monitor; }
    WorkplaceHooks& Workplace() { return *m_services.workplace; }
    CashStartupHooks& CashStartup() { return *m_services.cashStartup; }
    TlgScanHooks& Telegrams() { return *m_services.telegrams; }

private:
    class ListRefresh;
    class Journalling : public HubJournal {
    public:
        explicit Journalling(MainFormCore& core) : m_core(core) {}
        void record(int recordType, const QString& text) override;

    private:
        MainFormCore& m_core;
    };

    void journal(int type, const QString& text);
    void status(const QString& text) { m_view.SetStatusText(3, text); }
    void firstActivation();
    bool connectMain();
    void startModules();
    void startModuleProgram(const QString& fileName);
    void readWorkplace();
    QString commandName(int command) const;
    void wireHub();

    // HubWindowHooks
    void ModulesChanged() override;
    std::int32_t MainWindowHandle() override { return m_view.MainWindowHandle(); }
    std::int32_t ModulePanelHandle() override { return m_view.ModulePanelHandle(); }
    // CheckTimerLogic::Host
    void StopTimer() override { m_view.StopCheckTimer(); }
    void StartTimer(int intervalMs) override { m_view.StartCheckTimer(intervalMs); }
    bool FirstActivationFinished() const override { return m_firstActivation == kFinished; }
    void ScanTlgFolders() override;
    QString ShiftDay() const override { return m_services.workplace->ShiftDay(); }
    QString ShiftDateForDisplay() const override { return m_services.workplace->ShiftDateForDisplay(); }
    bool AskOpenShift(const QString& question) override;
    void OpenWorkplaceDialog() override { m_view.OpenWorkplaceDialog(); }
    void AllowScanIn() override;
    void RestoreMainMenu() override { m_view.SetMainMenuShown(true); }
    // TlgWorkplaceHost
    void SetTlgMenuEnabled(bool enabled) override { m_view.SetItemEnabled(QStringLiteral("NTlg"), enabled); }
    void SetStatusText(const QString& text) override { status(text); }

    MainFormView& m_view;
    MainFormServices m_services;
    QString m_settingsPath;
    WorkstationSettings m_settings;
    bool m_settingsValid = false;
    bool m_started = false;
    bool m_closed = false;
    bool m_activating = false;
    unsigned char m_firstActivation = kNotStarted;
    int m_serverVersion = -1;
    bool m_mainConnected = false;
    std::vector<ModuleEntry> m_modules;

    DbConnection m_main;
    DbConnection m_tlg;
    DbConnection m_journalConnection;
    DbQuery m_journalQuery{&m_journalConnection};
    DbQuery m_zService{&m_main};
    DbQuery m_commands{&m_main};
    DbQuery m_modulesQuery{&m_main};
    DbQuery m_workplaceQuery{&m_main};
    DbQuery m_tlgWorkplaceQuery{&m_tlg};
    std::unique_ptr<CProtocol> m_journal;
    JournalTraceLogger m_logger;
    AdminMode m_admin;
    DbStatementMonitor m_monitor;

    Journalling m_hubJournal{*this};
    ModuleRouter m_router{m_hubJournal};
    std::unique_ptr<CPacketServer> m_hub;
    CheckTimerLogic m_checkTimer{*this, 0};
};
