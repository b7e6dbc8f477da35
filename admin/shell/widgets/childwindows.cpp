#include "admin/shell/widgets/childwindows.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/widgets/tfrmextools.h"
#include "admin/shell/widgets/tfrmmain.h"
#include "admin/shell/widgets/tfrmsecuritymain.h"
#include "admin/shell/widgets/tfrmsrvcontrol.h"

namespace quarim {

TChildWindows::TChildWindows(TAdminSettings& settings)
    : m_settings(settings)
{
}

QWidget* TChildWindows::CreateSecurityWindow(mysqlaccess::TAdmServer& connection)
{
    return new TfrmSecurityMain(connection);
}

QWidget* TChildWindows::CreateServerMonitor(QWidget* mainWindow)
{
    std::vector<mysqlaccess::TAdmServer*> connections;
    if (auto* main = dynamic_cast<TfrmMain*>(mainWindow))
        for (int i = 0; i < main->Servers.Count(); ++i)
            connections.push_back(main->Servers.GetItem(i));
    return new TfrmSrvControl(std::move(connections));
}

void TChildWindows::RunExToolsDialog(QWidget* mainWindow)
{
    TfrmExTools dialog(m_settings.GetExTools(), mainWindow);
    dialog.exec();
}

} // namespace quarim
