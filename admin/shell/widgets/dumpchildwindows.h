#pragma once

#include "admin/shell/ports/childwindowsport.h"

#include <memory>

namespace mysqlaccess {
struct AccessServices;
}

namespace quarim {

class TAdminSettings;

// Runs the dump dialog and the options dialog; every other child window comes from the port it wraps, so
// other parts of the program can be plugged in around it.
class DumpChildWindows final : public ChildWindowsPort {
public:
    DumpChildWindows(TAdminSettings& settings, const mysqlaccess::AccessServices& access,
                     std::shared_ptr<ChildWindowsPort> others);

    QWidget* CreateDatabaseWindow(QWidget* mainWindow, mysqlaccess::TAdmDatabase& database) override;
    QWidget* CreateSQLWindow(QWidget* mainWindow, mysqlaccess::TAdmDatabase& database) override;
    QWidget* CreateSecurityWindow(mysqlaccess::TAdmServer& connection) override;
    QWidget* CreateServerMonitor(QWidget* mainWindow) override;
    void RunDumpDialog(QWidget* mainWindow, const DumpSource& source) override;
    void RunOptionsDialog(QWidget* mainWindow) override;
    void RunExToolsDialog(QWidget* mainWindow) override;

private:
    TAdminSettings& m_settings;
    const mysqlaccess::AccessServices& m_access;
    std::shared_ptr<ChildWindowsPort> m_others;
};

} // namespace quarim
