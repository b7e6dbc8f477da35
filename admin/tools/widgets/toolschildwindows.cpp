/*
 * A ChildWindowsPort that builds the database and SQL windows itself when the main window is a
 * MainWindowService, and passes those two requests, when the cast fails, and every other request
 * to the wrapped port. Without a wrapped port a plain ChildWindowsPort made from the same UI
 * service is used.
 */
#include "admin/tools/widgets/toolschildwindows.h"

#include "admin/shell/services/mainwindowservice.h"
#include "admin/tools/widgets/tfrmdb.h"
#include "admin/tools/widgets/tfrmsql.h"

namespace quarim {

ToolsChildWindows::ToolsChildWindows(SettingsStore& store, TAdminSettings& settings, platform::UiService& ui,
                                     std::shared_ptr<ChildWindowsPort> others)
    : ChildWindowsPort(ui)
    , m_store(store)
    , m_settings(settings)
    , m_others(others ? std::move(others) : std::make_shared<ChildWindowsPort>(ui))
{
}

QWidget* ToolsChildWindows::CreateDatabaseWindow(QWidget* mainWindow, mysqlaccess::TAdmDatabase& database)
{
    auto* main = dynamic_cast<MainWindowService*>(mainWindow);
    if (!main)
        return m_others->CreateDatabaseWindow(mainWindow, database);
    // This object is passed to the database window as its child-window source, so the windows it
    // opens come back through here; each window gets its own DbTableViewHost.
    auto* window = new TfrmDB(*main, m_store, m_settings, m_ui, *this, std::make_shared<DbTableViewHost>(*main, m_settings));
    window->SetDatabase(&database);
    return window;
}

QWidget* ToolsChildWindows::CreateSQLWindow(QWidget* mainWindow, mysqlaccess::TAdmDatabase& database)
{
    auto* main = dynamic_cast<MainWindowService*>(mainWindow);
    if (!main)
        return m_others->CreateSQLWindow(mainWindow, database);
    // The SQL window gets its own DbTableViewHost built from the same main window and settings.
    auto* window = new TfrmSQL(m_store, m_settings, m_ui, std::make_shared<DbTableViewHost>(*main, m_settings));
    window->SetDatabase(&database);
    return window;
}

QWidget* ToolsChildWindows::CreateSecurityWindow(mysqlaccess::TAdmServer& connection)
{
    // Security windows, the server monitor and the dialogs are never built here; they all go to
    // the wrapped port.
    return m_others->CreateSecurityWindow(connection);
}

QWidget* ToolsChildWindows::CreateServerMonitor(QWidget* mainWindow)
{
    return m_others->CreateServerMonitor(mainWindow);
}

void ToolsChildWindows::RunDumpDialog(QWidget* mainWindow, const DumpSource& source)
{
    m_others->RunDumpDialog(mainWindow, source);
}

void ToolsChildWindows::RunOptionsDialog(QWidget* mainWindow)
{
    m_others->RunOptionsDialog(mainWindow);
}

void ToolsChildWindows::RunExToolsDialog(QWidget* mainWindow)
{
    m_others->RunExToolsDialog(mainWindow);
}

} // namespace quarim
