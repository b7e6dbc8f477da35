/*
 * Carries out the maintenance menu commands over the shared CoreServices. Each command builds its
 * window with the main window as parent and runs it modally only when m_dialogs is set; without
 * dialogs a window is built but counts as cancelled. Every command returns true. ProgramUpdate is
 * built on first use from the settings, and the repair and archive windows are built once and kept
 * in QPointers, so they are built again only after Qt has destroyed them.
 */
#include "workstation/maintenance/widgets/maintenancemenuactions.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/forms/formservices.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/maintenance/archive.h"
#include "workstation/maintenance/journalviewer.h"
#include "workstation/maintenance/widgets/tcleardbform.h"
#include "workstation/maintenance/widgets/tdbupdateform.h"
#include "workstation/maintenance/widgets/tformprotocol.h"
#include "workstation/maintenance/widgets/tfrmarchive.h"
#include "workstation/maintenance/widgets/tfrmrepairtable.h"

#include <QDir>

namespace workstation {

namespace {

// Gives the admin-mode check and its error box to commands that need admin mode. The caller stops
// on false.
bool adminModeOn(const CoreServices& core)
{
    if (core.admin.active())
        return true;
    core.forms.ui.messageBox(QStringLiteral("Внимание!"), QStringLiteral("Включите режим администратора"),
                             platform::MsgIcon::Error, platform::MsgOk);
    return false;
}

} // namespace

MaintenanceMenuActions::MaintenanceMenuActions(const CoreServices& core, QString executableFolder, bool dialogs)
    : m_core(core)
    , m_executableFolder(std::move(executableFolder))
    , m_dialogs(dialogs)
    , m_runner(core.forms.ui)
{
}

MaintenanceMenuActions::~MaintenanceMenuActions() = default;

ProgramUpdate& MaintenanceMenuActions::update()
{
    // The settings are read at start-up, after this object was built.
    if (!m_update) {
        const WorkstationSettings& settings = m_core.settings.Settings();
        // The updater folder, hour and minute are read only when this object is first built, so
        // later settings changes do not reach it. The clock is captured in the lambda, which
        // returns the current time for each check.
        m_update = std::make_unique<ProgramUpdate>(
            m_core.program, m_core.forms.ui, UpdaterPath(settings.updaterDir, m_executableFolder), settings.updateHour,
            settings.updateMinute, ProgramUpdate::Hooks{m_runner, m_processes, ProgramStopList(), {}, [clock = m_core.clock] {
                                                            return clock->now().time();
                                                        }});
    }
    return *m_update;
}

bool MaintenanceMenuActions::WorkJournal(QWidget* mainWindow)
{
    const WorkstationSettings& settings = m_core.settings.Settings();
    // The viewer and form live on the stack for the duration of exec only. The form reads the
    // modules and days in its constructor even when no dialog is shown.
    JournalViewer viewer(m_core.connections.Main(), settings.databaseName, settings.protocolDatabaseName);
    TFormProtocol form(
        m_core.forms.ui, viewer, [this] { m_core.program.SaveJournals(); }, mainWindow);
    if (m_dialogs)
        form.exec();
    return true;
}

bool MaintenanceMenuActions::ClearOldData(QWidget* mainWindow)
{
    TClearDBForm form(m_core.forms.ui, m_core.connections.Main(), m_core.connections.Tlg(), mainWindow);
    if (m_dialogs)
        form.exec();
    return true;
}

// Without dialogs nothing is done, not even the search for update files.
bool MaintenanceMenuActions::UpdateDatabase(QWidget* mainWindow)
{
    if (!m_dialogs)
        return true;
    // The update files are looked for in the process's current folder, not in the executable
    // folder.
    UpdateDatabaseFiles(m_core.forms, m_core.connections.Main(), m_core.settings.Settings().databaseName, QDir::currentPath(),
                        mainWindow);
    return true;
}

bool MaintenanceMenuActions::CheckRepairDatabase(QWidget* mainWindow)
{
    // Built once and reused, so the form keeps its state between openings; the QPointer turns null
    // when mainWindow destroys it.
    if (!m_repair)
        m_repair = new TfrmRepairTable(m_core.connections.Main(), mainWindow);
    if (m_dialogs)
        m_repair->exec();
    return true;
}

bool MaintenanceMenuActions::Archive(QWidget* mainWindow)
{
    if (!adminModeOn(m_core))
        return true;
    // The archive window is kept, so the date picked last time is shown again.
    if (!m_archive)
        m_archive = new TfrmArchive(m_core.clock->now().date(), mainWindow);
    // Without dialogs, or on any result but Accepted, nothing is archived.
    if (!m_dialogs || m_archive->exec() != QDialog::Accepted)
        return true;
    const WorkstationSettings& settings = m_core.settings.Settings();
    DbQuery work(&m_core.connections.Main());
    const std::optional<QString> failure
        = ArchiveWorkplaceRows(work, m_core.journal, settings.workPlaceDepart, settings.workPlaceNumber,
                               m_archive->Date().toString(QStringLiteral("yyyy-MM-dd")));
    // An empty optional means success; otherwise it holds the error text that is shown under the
    // heading.
    if (failure)
        m_core.forms.ui.messageBox(QStringLiteral("Ошибка"), QStringLiteral("Ошибка переноса данных в архив\n") + *failure,
                                   platform::MsgIcon::Error);
    else
        m_core.forms.ui.messageBox(QStringLiteral("Внимание!"), QStringLiteral("Данные перенесены в архив успешно"),
                                   platform::MsgIcon::Information);
    return true;
}

bool MaintenanceMenuActions::UpdateProgram(QWidget*)
{
    update().NUpdateProgramClick();
    return true;
}

void MaintenanceMenuActions::UpdateTimerTick()
{
    update().CheckUpdateTimerTimer();
}

} // namespace workstation
