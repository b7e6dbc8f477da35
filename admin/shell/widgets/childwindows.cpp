/*
 * Builds the security window, the server monitor and the extended-tools dialog for the main
 * window. Every other request goes to the base port's own answer. The monitor is handed the main
 * window's connection list, both as its starting list and as a function it may call again.
 */
#include "admin/shell/widgets/childwindows.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/widgets/mainform/tfrmmain.h"
#include "admin/shell/widgets/tfrmextools.h"
#include "admin/shell/widgets/tfrmsecuritymain.h"
#include "admin/shell/widgets/tfrmsrvcontrol.h"

namespace quarim {

TChildWindows::TChildWindows(TAdminSettings& settings, const mysqlaccess::AccessServices& access)
    : ChildWindowsPort(access.ui)
    , m_settings(settings)
    , m_access(access)
{
}

QWidget* TChildWindows::CreateSecurityWindow(mysqlaccess::TAdmServer& connection)
{
    return new TfrmSecurityMain(m_ui, connection);
}

QWidget* TChildWindows::CreateServerMonitor(QWidget* mainWindow)
{
    // A main window of any other type gets a monitor with an empty list and no function for
    // reading it again.
    auto* main = dynamic_cast<TfrmMain*>(mainWindow);
    if (!main)
        return new TfrmSrvControl(m_ui, {}, m_access);
    // The monitor lives inside the main window, so the list outlives it.
    auto connections = [main] {
        std::vector<mysqlaccess::TAdmServer*> list;
        for (int i = 0; i < main->Servers.Count(); ++i)
            list.push_back(main->Servers.GetItem(i));
        return list;
    };
    return new TfrmSrvControl(m_ui, connections(), m_access, nullptr, connections);
}

void TChildWindows::RunExToolsDialog(QWidget* mainWindow)
{
    // A modal dialog on the stack, editing the settings' extended-tools list; it is destroyed when
    // exec returns.
    TfrmExTools dialog(m_ui, m_settings.GetExTools(), mainWindow);
    dialog.exec();
}

} // namespace quarim
