/*
 * Wraps another child-window port. It runs the dump and options dialogs itself and passes the
 * database, SQL, security, monitor and extended-tools requests on to the wrapped port unchanged. A
 * null port given to the constructor is replaced by a plain ChildWindowsPort on the same UI.
 */
#include "admin/shell/widgets/dumpchildwindows.h"

#include "admin/shell/widgets/tfrmdump.h"
#include "admin/shell/widgets/tfrmoptions.h"

namespace quarim {

DumpChildWindows::DumpChildWindows(TAdminSettings& settings, const mysqlaccess::AccessServices& access,
                                   std::shared_ptr<ChildWindowsPort> others)
    : ChildWindowsPort(access.ui)
    , m_settings(settings)
    , m_access(access)
    , m_others(others ? std::move(others) : std::make_shared<ChildWindowsPort>(access.ui))
{
}

QWidget* DumpChildWindows::CreateDatabaseWindow(QWidget* mainWindow, mysqlaccess::TAdmDatabase& database)
{
    return m_others->CreateDatabaseWindow(mainWindow, database);
}

QWidget* DumpChildWindows::CreateSQLWindow(QWidget* mainWindow, mysqlaccess::TAdmDatabase& database)
{
    return m_others->CreateSQLWindow(mainWindow, database);
}

QWidget* DumpChildWindows::CreateSecurityWindow(mysqlaccess::TAdmServer& connection)
{
    return m_others->CreateSecurityWindow(connection);
}

QWidget* DumpChildWindows::CreateServerMonitor(QWidget* mainWindow)
{
    return m_others->CreateServerMonitor(mainWindow);
}

void DumpChildWindows::RunDumpDialog(QWidget* mainWindow, const DumpSource& source)
{
    // SetupWindow runs before exec so the dialog opens already set to the given source. The dialog
    // lives on the stack, so nothing of it remains after the call.
    TfrmDump dialog(m_settings, m_access, mainWindow);
    dialog.SetupWindow(source);
    dialog.exec();
}

void DumpChildWindows::RunOptionsDialog(QWidget* mainWindow)
{
    TfrmOptions dialog(m_ui, m_settings, mainWindow);
    dialog.exec();
}

void DumpChildWindows::RunExToolsDialog(QWidget* mainWindow)
{
    m_others->RunExToolsDialog(mainWindow);
}

} // namespace quarim
