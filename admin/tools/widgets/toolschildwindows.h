#pragma once

#include "admin/shell/ports/childwindowsport.h"

#include <memory>

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

class SettingsStore;
class TAdminSettings;

// The database window and the windows it opens; every other child window comes
// from the port it wraps.
class ToolsChildWindows final : public ChildWindowsPort {
public:
    // ui: the program's, asked by every window made here and the windows they open.
    ToolsChildWindows(SettingsStore& store, TAdminSettings& settings, platform::UiService& ui,
                      std::shared_ptr<ChildWindowsPort> others);

    QWidget* CreateDatabaseWindow(QWidget* mainWindow, mysqlaccess::TAdmDatabase& database) override;
    QWidget* CreateSQLWindow(QWidget* mainWindow, mysqlaccess::TAdmDatabase& database) override;
    QWidget* CreateSecurityWindow(mysqlaccess::TAdmServer& connection) override;
    QWidget* CreateServerMonitor(QWidget* mainWindow) override;
    void RunDumpDialog(QWidget* mainWindow, const DumpSource& source) override;
    void RunOptionsDialog(QWidget* mainWindow) override;
    void RunExToolsDialog(QWidget* mainWindow) override;

private:
    SettingsStore& m_store;
    TAdminSettings& m_settings;
    std::shared_ptr<ChildWindowsPort> m_others;
};

} // namespace quarim
