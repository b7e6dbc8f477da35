#pragma once

#include "admin/shell/ports/childwindowsport.h"

namespace mysqlaccess {
struct AccessServices;
}

namespace quarim {

class TAdminSettings;

// The child windows this version provides; the others keep the null answer.
class TChildWindows : public ChildWindowsPort {
public:
    TChildWindows(TAdminSettings& settings, const mysqlaccess::AccessServices& access);

    QWidget* CreateSecurityWindow(mysqlaccess::TAdmServer& connection) override;
    QWidget* CreateServerMonitor(QWidget* mainWindow) override;
    void RunExToolsDialog(QWidget* mainWindow) override;

private:
    TAdminSettings& m_settings;
    const mysqlaccess::AccessServices& m_access;
};

} // namespace quarim
