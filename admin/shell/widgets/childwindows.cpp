#include "admin/shell/widgets/childwindows.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/widgets/tfrmextools.h"
#include "admin/shell/widgets/tfrmsecuritymain.h"

namespace quarim {

TChildWindows::TChildWindows(TAdminSettings& settings)
    : m_settings(settings)
{
}

QWidget* TChildWindows::CreateSecurityWindow(mysqlaccess::TAdmServer& connection)
{
    return new TfrmSecurityMain(connection);
}

void TChildWindows::RunExToolsDialog(QWidget* mainWindow)
{
    TfrmExTools dialog(m_settings.GetExTools(), mainWindow);
    dialog.exec();
}

} // namespace quarim
