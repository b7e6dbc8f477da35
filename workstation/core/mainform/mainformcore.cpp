/*
 * Coordinates the main window's start-up, activation, periodic checks and shutdown, reaching the
 * window only through MainFormView and everything else through ports, two database connections and
 * a packet hub. Start reads the settings file once, creates the journal and configures the
 * connections, then runs FormActivate, whose first activation starts the hub, connects, upgrades
 * the schema, loads the datasets, starts module programs and reads the workplace. FormCreate
 * enables the window and schedules the first check tick, which Timer_CheckTimer then drives.
 * FormClose closes the modules one after another, and Destroy writes the lines the hub thread
 * handed over before releasing the journal.
 */
#include "workstation/core/mainform/mainformcore.h"

#include "workstation/core/mainform/statusbarrules.h"
#include "workstation/core/ports/cashhubport.h"

#include "platform/files.h"
#include "platform/inifile.h"
#include "platform/tcppeer.h"
#include "platform/uiservice.h"
#include "platform/uithread.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbfailure.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/officetime.h"
#include "workstation/core/db/schemaupgrade.h"
#include "workstation/core/forms/formservices.h"
#include "workstation/core/hub/cpacketserver.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/settings/extinifile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <chrono>
#include <thread>

namespace workstation {

namespace {

// Caption of the error box OpenDataSet shows when the payment-type dataset cannot be opened.
const QString kZServiceCaption = QStringLiteral("Чтение конфигурации типов платежей");

// The payment-type dataset the payment windows position on a pay code.
const QStringList kZServiceSql{
    "select",
    " t1.code,",
    " t1.name,",
    " t1.short_name,",
    " t1.cost,",
    " t1.unit,",
    " t2.name as unit_name,",
    " t1.receive,",
    " t1.phone_length,",
    " t1.phone_input,",
    " t1.account_length,",
    " t1.attr_field_name,",
    " t1.nds_input,",
    " t1.print_on_check,",
    " t1.send_to_DB,",
    " t1.check_type,",
    " t1.pay_sources,",
    " t1.refund&2 as partial_refund,",
    " t1.refund&1 as full_refund,",
    " t1.attr_length,",
    " t1.attr_input,",
    " t1.attr_is_number,",
    " t1.date_interval_input,",
    " t1.script,",
    " t1.vendor_code,",
    " t1.element_on_payin_form",
    "from",
    " paytypes as t1",
    " left join units as t2 on t1.unit=t2.id",
    "where",
    " t1.receive != 0",
    "#order by t1.name",
    "order by t1.significance desc, t1.code",
};
// Only modules marked to run, in id order, become toolbar buttons and started programs.
const QStringList kModulesSql{"select id, bar_name, file_name from modules where run=1", "order by id"};
// Every module of the installation may register with the hub, also one not started from here.
const QString kModuleIdsSql = QStringLiteral("select id from modules");
// The whole commands table; loadCommandNames reads only its code and name columns.
const QString kCommandsSql = QStringLiteral("select * from commands");
// Yields the server version's text before the first dot; ReadServerVersion turns it into an int.
const QString kServerVersionSql = QStringLiteral("select substring(version(),1,INSTR(version(),'.')-1) as version");

// Built-in connection settings; with an unusable settings file they are never used
// to connect.
constexpr int kDefaultDbPort = 3306;
// These stay on the connections unless Start finds the settings valid and replaces them.
const QString kDefaultDatabase = QStringLiteral("winzelk");
const QString kDefaultTlgDatabase = QStringLiteral("tlgdb");
const QString kDefaultDbUser = QStringLiteral("master");

// Kept by name so EnableCashMenus can disable it again after enabling all the cash menus.
const QString kZReportMenu = QStringLiteral("MZReport");
const QString kCashMenus[] = {QStringLiteral("MOpen"), QStringLiteral("MXReport"), kZReportMenu};

void errorBox(platform::UiService& ui, const QString& text)
{
    ui.messageBox(QStringLiteral("Ошибка"), text, platform::MsgIcon::Error, platform::MsgOk);
}

} // namespace

void MainFormCore::Journalling::record(int recordType, const QString& text)
{
    // Off the UI thread the line is queued in m_fromHub and written when the UI thread runs the
    // pending work. The lambda holds its own copies of the type and text for that later run.
    if (!platform::onUiThread()) {
        m_fromHub.hand([this, recordType, text] {
            // Any drop count is journaled before this line, so it precedes the lines that follow
            // the loss.
            noteDropped();
            m_core.journal(recordType, text);
        });
        return;
    }
    // The hub thread's earlier lines go first.
    flush();
    m_core.journal(recordType, text);
}

void MainFormCore::Journalling::flush()
{
    // Writes the queued lines in their order, then reports any that were dropped.
    m_fromHub.runPending();
    noteDropped();
}

void MainFormCore::Journalling::noteDropped()
{
    // A nonzero count becomes one error line that names how many lines were lost.
    if (const std::size_t dropped = m_fromHub.takeDropped())
        m_core.journal(kRecordError,
                       QStringLiteral("Концентратор писал в журнал быстрее, чем журнал успевал записывать; пропущено строк: ")
                           + QString::number(dropped));
}

MainFormCore::MainFormCore(MainFormView& view, FormServices& forms, const WorkstationPortsFactory& factory,
                           std::shared_ptr<const platform::Clock> clock)
    : m_view(view)
    , m_forms(forms)
    , m_clock(std::move(clock))
    , m_ports(buildPorts(factory))
    , m_router(m_hubJournal, *this,
               RouterPorts{*m_ports.cashHub, *m_ports.paymentList, *m_ports.telegrams, *m_ports.moduleCommands})
{
    // Port and user are the same for both connections; only the database name differs.
    for (DbConnection* c : {&m_main, &m_tlg}) {
        c->setPort(kDefaultDbPort);
        c->setUser(kDefaultDbUser);
    }
    m_main.setDatabase(kDefaultDatabase);
    m_tlg.setDatabase(kDefaultTlgDatabase);
    m_zService.sql() = kZServiceSql;
    wireMonitor();
    // A server restart is met by the connections themselves; the journal says so
    // and the MySQL panel shows the main connection's state.
    m_main.addStateObserver([this](bool connected, const QString& line) {
        m_mainConnected = connected;
        journal(connected ? kRecordMessage : kRecordError, line);
        m_view.RepaintStatusBar();
    });
    m_tlg.addStateObserver([this](bool connected, const QString& line) {
        journal(connected ? kRecordMessage : kRecordError, QStringLiteral("База телеграмм: ") + line);
    });
}

MainFormCore::~MainFormCore()
{
    // Detached so neither connection reports statements to m_monitor while members are being torn
    // down.
    for (DbConnection* c : {&m_main, &m_tlg})
        c->setStatementMonitor(nullptr);
    // The hub thread hands its events to this object: it goes first.
    m_hub.reset();
}

WorkstationPorts MainFormCore::buildPorts(const WorkstationPortsFactory& factory)
{
    // Without a factory the ports start empty, and completeWithDefaults fills them before m_router
    // dereferences them.
    WorkstationPorts ports = factory ? factory(m_services) : WorkstationPorts{};
    ports.completeWithDefaults();
    return ports;
}

void MainFormCore::wireMonitor()
{
    m_monitor.setSink([this](const QString& entry) { ZMonitorLogTrace(entry); });
}

void MainFormCore::journal(int type, const QString& text)
{
    // Before Start creates the journal, and after Destroy releases it, lines are dropped.
    if (m_journal)
        m_journal->AddRecord(text, type);
}

QString MainFormCore::CommandName(int command) const
{
    std::lock_guard lock(m_commandNamesLock);
    return m_commandNames.value(command);
}

void MainFormCore::loadCommandNames()
{
    // Built in a local map and swapped in under the lock, so CommandName waits only for the move,
    // never for the scan.
    QHash<int, QString> names;
    const int code = m_commands.fieldIndex(QStringLiteral("code"));
    const int name = m_commands.fieldIndex(QStringLiteral("name"));
    // An inactive dataset or a missing column leaves the map empty, so every lookup returns an
    // empty string.
    if (m_commands.active() && code >= 0 && name >= 0) {
        // The first row of a code names it; an empty name leaves the number.
        for (int row = 0; row < m_commands.recordCount(); ++row) {
            bool isNumber = false;
            const int value = m_commands.valueAt(row, code).toInt(&isNumber);
            // Codes that are not numbers are skipped, and a repeated code keeps its first row.
            // With rows (5,"A") and (5,"B"), code 5 is named "A".
            if (isNumber && !names.contains(value))
                names.insert(value, m_commands.valueAt(row, name));
        }
    }
    std::lock_guard lock(m_commandNamesLock);
    m_commandNames = std::move(names);
}

bool MainFormCore::Start(const QString& settingsFolder, const QString& formFolder)
{
    m_forms.settings.Open(formFolder);
    // The keyboard layout has no meaning here; numbers use '.' (the program's locale).

    m_settingsPath = QDir(settingsFolder).filePath(QString::fromLatin1(kSettingsFileName));
    // A link there is no missing file: the read below refuses it with its reason.
    if (!platform::entryExists(m_settingsPath)) {
        // Without the file the program ends at once; nothing below runs, and FormCreate and
        // FormClose do nothing because m_started stays false.
        errorBox(m_forms.ui, QStringLiteral("Не найден ini-файл\nпродолжение работы невозможно"));
        m_view.EndProgram();
        return false;
    }
    // One reader of the file for all of start-up, which reads it once.
    TExtIniFile settings(m_settingsPath);
    const IniReadResult read = ReadIni(settings, m_forms.ui);
    // A refused file ends the program the same way. An invalid file is only flagged, and start-up
    // goes on so the journal and window exist.
    if (read.refused) {
        m_view.EndProgram();
        return false;
    }
    // Set once the file is read, valid or not, so FormCreate and FormClose run from here on.
    m_started = true;

    m_settings = read.values;
    m_settingsValid = read.valid;
    if (!read.valid)
        m_view.EndProgram(); // the box has said why
    // Taken as read; CheckTimerLogic clamps it to at least 500 ms on each tick.
    m_checkTimer.SetCheckPeriod(m_settings.checkTlgInDirPeriod);

    m_ports.telegrams->ReadSettings(settings);

    {
        // The journal's statements wait for the server as the windows' do, saying so.
        m_journalConnection.setStatementWait(m_main.statementWait());
        // The journal is built from the same reader as the telegram settings, so the file is read
        // once. Its connection waits for statements like the main connection does.
        m_journal = std::make_unique<CProtocol>(m_journalConnection, m_journalQuery, common::hubmodule::kHub, settings,
                                                m_settings.logPath, *m_clock, m_forms.ui);
        // A journal file that cannot be written is said once where the operator
        // looks; its lines wait in memory meanwhile.
        m_journal->setWriteStateObserver([this](const QString& text) {
            // An empty text means writing works again. The text is kept so SetStatusText keeps
            // showing it over other status texts.
            m_journalProblem = text;
            status(text.isEmpty() ? QStringLiteral("Файл протокола снова записывается.") : text);
        });
        if (!m_journal->Settings().valid)
            m_view.EndProgram(); // the box has said why
        m_journal->Message(QStringLiteral("Программа запущена."));
    }
    // Failing to read the window-settings file only loses window positions. It is journaled and
    // shown, never fatal.
    if (const platform::Refusal& refused = m_forms.settings.Refusal()) {
        const QString text = QStringLiteral("Файл настроек окон ") + m_forms.settings.Path() + QStringLiteral(" не прочитан: ")
            + refused.russianText() + QStringLiteral("; положение окон не сохраняется.");
        journal(kRecordError, text);
        status(text);
    }
    m_logger.setJournal(m_journal.get());
    // Attached only once the journal exists, so the monitor's statement entries reach the journal.
    for (DbConnection* c : {&m_main, &m_tlg})
        c->setStatementMonitor(&m_monitor);

    m_view.SetItemEnabled(QStringLiteral("NIcc"), m_settings.hasIccDatabase);

    if (m_forms.settings.File())
        m_view.RestorePlacement();

    // Only a valid file creates the hub and replaces the built-in connection settings. Otherwise
    // m_hub stays null and startHub does nothing.
    if (m_settingsValid) {
        m_mainWindowHandle = m_view.MainWindowHandle();
        m_hub = std::make_unique<CPacketServer>();
        m_router.attach(*m_hub);
        m_router.SetAllowedAddresses(m_settings.hubAllowedAddresses);
        for (DbConnection* c : {&m_main, &m_tlg}) {
            c->setHostName(m_settings.databaseAddress);
            c->setPort(m_settings.databasePort);
            c->setUser(m_settings.databaseUser);
            c->setPassword(m_settings.databasePassword);
            // A table held by another client costs the operator a few seconds and a
            // question, never a frozen program.
            c->setLockWaitSeconds(m_settings.databaseLockWait);
            // The handler holds the UI service by reference and the lock-wait seconds as read now.
            c->setBusyHandler(
                [&ui = m_forms.ui, seconds = m_settings.databaseLockWait] { return AskRetryWhenBusy(ui, seconds); });
        }
        m_main.setDatabase(m_settings.databaseName);
        m_tlg.setDatabase(m_settings.tlgDatabaseName);
    }

    // Start leaves the window disabled and the first activation pending; FormCreate enables the
    // window again.
    m_firstActivation = kPending;
    m_view.SetWindowEnabled(false);
    FormActivate();
    return true;
}

void MainFormCore::EnableCashMenus()
{
    for (const QString& item : kCashMenus)
        m_view.SetItemEnabled(item, m_settings.useCash);
    // A closed shift has no Z report to take.
    if (m_ports.workplace && m_ports.workplace->ShiftShownClosed())
        m_view.SetItemEnabled(kZReportMenu, false);
}

void MainFormCore::FormActivate()
{
    // Menus are refreshed on every activation, not only the first.
    EnableCashMenus();
    // A box of the first activation may let the window be activated again meanwhile.
    if (m_firstActivation != kPending || m_activating)
        return;
    // Guards against re-entry while firstActivation shows a box or repaints.
    m_activating = true;
    firstActivation();
    m_activating = false;
}

void MainFormCore::firstActivation()
{
    m_view.SetMainMenuShown(false);
    const QString connecting = QStringLiteral("Соединение с сервером MySQL");
    status(connecting);
    // The window is shown before the blocking connect, so the connecting text is visible.
    m_view.ShowAndRepaint();
    // The hub and the journal's server waited until the window was up; nothing
    // reaches the hub before the module programs start.
    startHub();
    // When the hub's port is taken, ShowStatus repaints at once.
    if (m_hubStarted && !m_hubListening)
        ShowStatus(connecting); // now with the port held
    if (m_journal)
        m_journal->ConnectDatabase();
    m_view.SetSqlWaitCursor(true);

    // An unusable settings file ends the program without trying built-in credentials.
    if (m_settingsValid) {
        // A failed connect has already shown its box and ended the program.
        if (!connectMain())
            return;
        upgradeSchema();
        m_serverVersion = ReadServerVersion();
        status(QString());
        // A failure here only shows a box; start-up goes on.
        OpenDataSet(m_zService, kZServiceCaption);
        m_ports.moduleCommands->LoadModuleCommands(m_main);
        status(QString());
        // Read again here, as well as by the state observer, before the status bar repaints.
        m_mainConnected = m_main.connected();
        m_view.RepaintStatusBar();
        RefreshModuleButtons();
        startModules();
        readWorkplace();
        // Said again after the module statuses have overwritten the status text.
        if (!m_hubListening)
            status(hubPortMessage());
    } else {
        m_view.SetSqlWaitCursor(false);
        m_view.CloseWindow();
    }
    // Runs on both branches, using the update hour and minute from the settings.
    m_view.SetUpdateTimerEnabled(IsValidUpdateTime(m_settings.updateHour, m_settings.updateMinute));
    m_firstActivation = kFinished;
}

void MainFormCore::startHub()
{
    // One attempt per object, successful or not, because m_hubStarted is set before Start.
    if (!m_hub || m_hubStarted)
        return;
    m_hubStarted = true;
    // A port that cannot be listened on (another hub holds it) is said at once;
    // start-up goes on without module programs, which would register there.
    m_hubListening = m_hub->Start(ModuleRouter::kModuleSlotCount, m_settings.messageServerPort);
    if (m_hubListening)
        return;
    // Looked up once, as the port is found taken: the operator learns whose
    // program holds it (another account's may wait there for the modules).
    if (const auto listener = platform::tcpListenerOn(m_settings.messageServerPort))
        m_hubPortHolder = QStringLiteral(" (") + listener->russianText() + u')';
    journal(kRecordError, hubPortMessage());
}

bool MainFormCore::connectMain()
{
    try {
        m_main.connect();
        return true;
    } catch (const DbError& e) {
        m_main.disconnect();
        m_view.SetSqlWaitCursor(false);
        errorBox(m_forms.ui,
                 QStringLiteral("Ошибка соединения с сервером MySQL: \n") + e.message()
                     + QStringLiteral(" !!! \nПриложение будет закрыто"));
        // Cleared so FormShow closes the window and SetStatusText stops adding the port message.
        m_settingsValid = false;
        m_view.EndProgram();
        return false;
    }
}

void MainFormCore::readModuleIds()
{
    DbQuery query(&m_main);
    // On failure the router is told, and the error has already been shown.
    if (DbExecSQL(&query, kModuleIdsSql, 1, 1) != 0) {
        m_router.ModuleIdsUnread(); // said already; no module registers
        return;
    }
    std::vector<int> ids;
    for (int row = 0; row < query.recordCount(); ++row)
        ids.push_back(query.valueAt(row, 0).toInt());
    m_router.SetModuleIds(ids);
}

void MainFormCore::startModules()
{
    readModuleIds();
    // The statement parts are joined by newlines into one query.
    if (DbExecSQL(&m_modulesQuery, kModulesSql.join(QLatin1Char('\n')), 1, 1) != 0) {
        // Without the module list there are no buttons and nothing to start.
        errorBox(m_forms.ui, DbLastError(&m_modulesQuery));
        return;
    }
    // Without the command names the journal shows numbers; the modules still start.
    if (DbExecSQL(&m_commands, kCommandsSql, 1, 1) != 0)
        errorBox(m_forms.ui, DbLastError(&m_commands));
    // Runs even after a failed read and then leaves the name map empty.
    loadCommandNames();

    // Rebuilt on each call, in the query's row order.
    m_modules.clear();
    const int id = m_modulesQuery.fieldIndex(QStringLiteral("id"));
    const int bar = m_modulesQuery.fieldIndex(QStringLiteral("bar_name"));
    const int file = m_modulesQuery.fieldIndex(QStringLiteral("file_name"));
    const int count = m_modulesQuery.recordCount();
    for (int row = 0; row < count; ++row) {
        const ModuleEntry entry{m_modulesQuery.valueAt(row, id).toInt(), m_modulesQuery.valueAt(row, bar)};
        m_modules.push_back(entry);
        m_view.AddModuleButton(entry.id, entry.barName, m_modulesQuery.valueAt(row, file));
    }
    m_view.ShowModuleToolbar();
    // Buttons are coloured by connection state as soon as they exist.
    RefreshModuleButtons();
    status(QStringLiteral("Запуск модулей..."));

    for (int row = 0; row < count; ++row) {
        const int moduleId = m_modulesQuery.valueAt(row, id).toInt();
        // Skipped here because the cash start-up starts this module.
        if (moduleId == common::hubmodule::kCash)
            continue; // the cash start-up starts it
        // Progress counts rows, including skipped ones: row index 2 of 5 shows "3 из 5".
        status(QStringLiteral("Запуск модулей... ") + QString::number(row + 1) + QStringLiteral(" из ") + QString::number(count)
               + QStringLiteral(": ") + m_modulesQuery.valueAt(row, bar));
        const QString fileName = m_modulesQuery.valueAt(row, file);
        // A module without a file name gets a button but no program.
        if (!fileName.isEmpty())
            startModuleProgram(fileName);
    }
    status(QString());
    m_modulesQuery.close();
}

void MainFormCore::readWorkplace()
{
    WorkplacePort& workplace = *m_ports.workplace;
    // If the phone prefix cannot be read, operator info is not read at all. If operator info
    // fails, its fallbacks are used.
    if (!workplace.ReadPhonePrefix()) {
        errorBox(m_forms.ui, QStringLiteral("Ошибка выборки информации о рабочем месте!!!"));
    } else if (!workplace.ReadOperInfo()) {
        errorBox(m_forms.ui, QStringLiteral("Ошибка выборки данных оператора!!!"));
        workplace.SetOperInfoFallbacks(true);
    }
    // The telegram menu item follows whether the telegram part could load this workplace.
    m_view.SetItemEnabled(QStringLiteral("NTlg"), m_ports.telegrams->LoadWorkplace(*this));
    m_view.SetSqlWaitCursor(false);
    m_firstActivation = kFinished;
}

void MainFormCore::upgradeSchema()
{
    // An installation older than an index the statements need gets it here, once.
    status(QStringLiteral("Проверка индексов базы данных"));
    // When hasTlgDatabase is false, the telegram database name passed is empty.
    const SchemaUpgradeResult upgrade = AddMissingIndexes(
        m_main, WantedIndexes(m_settings.databaseName, m_settings.hasTlgDatabase ? m_settings.tlgDatabaseName : QString()));
    const SchemaUpgradeResult columns = AddMissingColumns(
        m_main, WantedColumns(m_settings.databaseName, m_settings.hasTlgDatabase ? m_settings.tlgDatabaseName : QString()));
    // Index results are journaled before column results; added lines are messages and failed ones
    // are errors.
    for (const SchemaUpgradeResult* result : {&upgrade, &columns}) {
        for (const QString& line : result->added)
            journal(kRecordMessage, line);
        for (const QString& line : result->failed)
            journal(kRecordError, line);
    }
    status(QString());
}

int MainFormCore::ReadServerVersion()
{
    DbQuery query(&m_main);
    // Returns -1 when the statement fails; otherwise the integer from the version column.
    if (DbExecSQL(&query, kServerVersionSql, 1, 1) != 0)
        return -1;
    return DbGetInt(&query, QStringLiteral("version"));
}

QDate MainFormCore::OfficeToday()
{
    return ReadOfficeToday(m_main, m_settings.databaseName);
}

bool MainFormCore::OpenDataSet(DbQuery& dataset, const QString& caption)
{
    try {
        // A DbError is shown under the caption, and false is returned.
        dataset.open();
        return true;
    } catch (const DbError& e) {
        m_forms.ui.messageBox(kApplicationTitle, caption + QStringLiteral("\nОшибка: ") + e.message(), platform::MsgIcon::None,
                              platform::MsgOk);
        return false;
    }
}

void MainFormCore::FormCreate()
{
    // Does nothing unless Start read the settings file.
    if (!m_started)
        return;
    m_logger.Log(QStringLiteral("TMainForm::FormCreate"));
    m_mainWindowHandle = m_view.MainWindowHandle(); // the window exists by now
    m_ports.cashStartup->Init(m_settings.useCash);
    m_view.SetWindowEnabled(true);
    // The first tick comes 300 ms after creation; later ticks use the check period.
    m_view.StartCheckTimer(CheckTimerLogic::kFirstTickMs);
    m_ports.workplace->ShowShiftState();
    // With no register identified, the cash and encashment menus are disabled.
    if (m_ports.cashStartup->CashId() == 0) {
        m_view.SetItemEnabled(QStringLiteral("MCash"), false);
        m_view.SetItemEnabled(QStringLiteral("MEncashments"), false);
    }
}

void MainFormCore::FormShow()
{
    if (!m_settingsValid)
        m_view.CloseWindow();
}

void MainFormCore::FormClose()
{
    // Runs once. A second close, or a close before Start succeeded, does nothing.
    if (m_closed || !m_started)
        return;
    m_closed = true;
    ShutdownModules();
    if (m_forms.settings.File())
        m_view.SavePlacement();
    journal(kRecordMessage, QStringLiteral("Программа остановлена"));
}

void MainFormCore::ShutdownModules()
{
    // The last telegram scan runs only after the first tick. The timer is stopped so no tick runs
    // during the scan.
    if (m_checkTimer.FirstTickDone() && TlgDatabaseInUse()) {
        m_view.StopCheckTimer();
        ScanTlgFolders();
    }
    // Each id from kCash to kLast gets a close, each followed by a kCloseGapMs pause, so the UI
    // thread waits about that gap times the number of ids.
    for (int id = common::hubmodule::kCash; id <= common::hubmodule::kLast; ++id) {
        m_router.SendClose(id);
        // Modules close their windows one after the other.
        std::this_thread::sleep_for(std::chrono::milliseconds(kCloseGapMs));
    }
    m_view.NotifyChildren(MainFormView::ChildNotice::Close);
}

void MainFormCore::SaveJournals()
{
    m_router.BroadcastSaveJournal();
    // The current journal file is uploaded after the modules are told to save theirs.
    if (m_journal)
        m_journal->Upload(m_journal->CurrentFilePath());
}

void MainFormCore::ShowStatus(const QString& text)
{
    status(text);
    m_view.RepaintStatusBar();
}

void MainFormCore::TerminateForUpdate()
{
    // kUpdating is set before closing the window.
    m_firstActivation = kUpdating;
    m_view.CloseWindow();
}

void MainFormCore::Destroy()
{
    m_view.NotifyChildren(MainFormView::ChildNotice::Close);
    // Lines the hub thread handed over are written while the journal still exists. The logger is
    // then detached before the journal goes.
    m_hubJournal.flush();
    m_logger.setJournal(nullptr);
    // Uploads its last records when that is configured.
    m_journal.reset();
}

bool MainFormCore::TlgDatabaseInUse() const
{
    return m_ports.telegrams->DatabaseInUse();
}

void MainFormCore::ScanTlgFolders()
{
    // Outgoing telegram files are scanned before incoming ones.
    m_ports.telegrams->ScanOutTlgFiles();
    m_ports.telegrams->ScanInTlgFiles();
}

bool MainFormCore::AskOpenShift(const QString& question)
{
    // Yes is the default button.
    return m_forms.ui.messageBox(kApplicationTitle, question, platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo,
                                 platform::MsgYes)
        == platform::MsgYes;
}

bool MainFormCore::ConfirmExit()
{
    // Without a cash hub nothing is awaited, so exit is allowed at once.
    const QList<int> awaited = m_ports.cashHub ? m_ports.cashHub->AwaitedReceipts() : QList<int>{};
    if (awaited.isEmpty())
        return true;
    QStringList ids;
    for (const int id : awaited)
        ids << QString::number(id);
    // Left unanswered, the payment can be printed again only after the tape is checked.
    return m_forms.ui.messageBox(
               kApplicationTitle,
               QStringLiteral("Касса еще не ответила на запрос чека: платеж № %1.\n\nЕсли выйти сейчас, платеж останется "
                              "без подтвержденного чека («ждет кассу»), и перед повторной печатью придется проверить "
                              "чековую ленту кассы.\n\nВыйти из программы?")
                   .arg(ids.join(QStringLiteral(", "))),
               platform::MsgIcon::Warning, platform::MsgYes | platform::MsgNo, platform::MsgNo)
        == platform::MsgYes;
}

void MainFormCore::ModulesChanged()
{
    m_view.RepaintStatusBar();
    RefreshModuleButtons();
    // The cash hub is told after the buttons are repainted, and only if one exists.
    if (m_ports.cashHub)
        m_ports.cashHub->ModulesChanged();
}

void MainFormCore::RefreshModuleButtons()
{
    for (int i = 0; i < m_view.ModuleButtonCount(); ++i) {
        const int id = m_view.ModuleButtonId(i);
        // Each button's status comes from its module's connection and the router's database sync
        // state.
        m_view.SetModuleButtonStatus(i, ModuleButtonStatusFor(id, m_router.IsModuleConnected(id), m_router.DbSyncState()));
    }
}

void MainFormCore::ZMonitorLogTrace(const QString& entry)
{
    // The monitor's entries are the statements alone, without stamp or category.
    journal(kRecordMessage, entry);
}

void MainFormCore::StatusPanelClicked(const QString& panelText)
{
    // Only a panel whose text names a module sends that module a restore packet.
    if (const auto id = statusbar::ModuleIdOfPanelText(panelText))
        m_router.SendPacket(common::ModulePacket(common::hubmodule::kHub, *id, common::hubcommand::kRestore));
}

void MainFormCore::Timer_CheckTimer()
{
    // Room may have come back while no line was written: the status says so then.
    if (m_journal)
        (void)m_journal->WriteHeldLines();
    m_checkTimer.Tick();
    // Finished module programs are reaped after each tick.
    m_ports.launcher->Reap();
}

void MainFormCore::StartModule(int moduleId, const QString& fileName)
{
    // Starts the program only when that module is not connected to the hub.
    if (!m_router.IsModuleConnected(moduleId))
        startModuleProgram(fileName);
}

QString MainFormCore::hubPortMessage() const
{
    // For port 5000 with no holder found, this reads "Порт 5000 занят: …".
    return QStringLiteral("Порт ") + QString::number(m_settings.messageServerPort) + QStringLiteral(" занят") + m_hubPortHolder
        + QStringLiteral(": концентратор не слушает, программы модулей не запускаются");
}

void MainFormCore::startModuleProgram(const QString& fileName)
{
    // launchModule says itself why it does not try.
    const auto program = ModuleProgramName(fileName);
    // launchModule journals the cases of a closed hub and a bad name itself, so only a failed
    // launch is journaled here.
    if (!launchModule(fileName) && m_hubListening && program)
        journal(kRecordError, QStringLiteral("Не удалось запустить программу модуля ") + *program);
}

bool MainFormCore::launchModule(const QString& fileName)
{
    if (!m_hubListening) {
        journal(kRecordError,
                QStringLiteral("Программа модуля ") + fileName + QStringLiteral(" не запущена: ") + hubPortMessage());
        return false;
    }
    const auto program = ModuleProgramName(fileName);
    // A name ModuleProgramName rejects is journaled and never launched.
    if (!program) {
        journal(kRecordError, QStringLiteral("Недопустимое имя программы модуля: \"") + fileName + QLatin1Char('"'));
        return false;
    }
    return m_ports.launcher->Start(*program);
}

void MainFormCore::SetStatusText(int panel, const QString& text)
{
    if (panel != statusbar::kStatusTextPanel) {
        m_view.SetStatusText(panel, text);
        return;
    }
    // The journal's trouble stays in view: the telegram exchange's own texts
    // would cover it within seconds.
    QString shown = m_journalProblem.isEmpty() ? text : m_journalProblem;
    if (!m_hubListening && m_hubStarted && m_settingsValid) {
        const QString port = hubPortMessage();
        // An empty or equal text shows the port message alone; another text "X" becomes "X; "
        // followed by the port message.
        shown = shown.isEmpty() || shown == port ? port : shown + QStringLiteral("; ") + port;
    }
    m_view.SetStatusText(panel, shown);
}

void MainFormCore::BlockUserInput()
{
    // Blocks nest: after two blocks and one unblock the window stays disabled.
    if (m_inputBlocks++ == 0)
        m_view.SetWindowEnabled(false);
}

void MainFormCore::UnblockUserInput()
{
    // An unblock with no block in place is ignored.
    if (m_inputBlocks > 0 && --m_inputBlocks == 0)
        m_view.SetWindowEnabled(true);
}

void MainFormCore::ChangeAdminPassword(const QString& newPassword)
{
    // The workplace query and the department and number from the settings identify the workplace
    // whose password changes.
    m_admin.ChangePassword(newPassword, m_workplaceQuery, m_settings.workPlaceDepart, m_settings.workPlaceNumber);
}

void MainFormCore::StopModule(int moduleId)
{
    // Only a connected module is sent the close.
    if (m_router.IsModuleConnected(moduleId))
        m_router.SendPacket(common::ModulePacket(common::hubmodule::kHub, moduleId, common::hubcommand::kClose));
}

void MainFormCore::MinimizeModule(int moduleId, const QString& fileName)
{
    // The program is started first if needed, then the packet is sent whether or not the module
    // has connected yet.
    StartModule(moduleId, fileName);
    m_router.SendPacket(common::ModulePacket(common::hubmodule::kHub, moduleId, common::hubcommand::kMinimise));
}

void MainFormCore::MaximizeModule(int moduleId, const QString& fileName)
{
    StartModule(moduleId, fileName);
    m_router.SendPacket(common::ModulePacket(common::hubmodule::kHub, moduleId, common::hubcommand::kRestore));
}

} // namespace workstation
