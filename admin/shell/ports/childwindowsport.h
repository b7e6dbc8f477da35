#pragma once

#include <QString>

class QWidget;

namespace platform {
class UiService;
} // namespace platform

namespace mysqlaccess {
class TAdmDatabase;
class TAdmServer;
} // namespace mysqlaccess

namespace quarim {

inline const QString kNotInstalled = QStringLiteral("This function is not installed in this version.");

// Who a dump dialog dumps from: the settings of the selected connection, and the
// database when a database was selected.
struct DumpSource {
    bool fromSelection = false;
    bool compression = false;
    QString userName;
    QString password;
    QString host;
    quint16 port = 0;
    QString databaseName;
};

// The main window's child windows and dialogs that other parts of the program
// provide. A create operation returns the new window (an MDI child that
// implements TMdiChild, parented by the caller) or nullptr; a dialog runs modally.
// The null object opens nothing and says kNotInstalled through `ui`, which the
// windows made here ask the user through too.
class ChildWindowsPort {
public:
    explicit ChildWindowsPort(platform::UiService& ui);
    virtual ~ChildWindowsPort() = default;

    // The database is set; the caller runs SetupWindow and shows it.
    virtual QWidget* CreateDatabaseWindow(QWidget* mainWindow, mysqlaccess::TAdmDatabase& database);
    virtual QWidget* CreateSQLWindow(QWidget* mainWindow, mysqlaccess::TAdmDatabase& database);
    // The connection is set; the caller runs LoadSecurity.
    virtual QWidget* CreateSecurityWindow(mysqlaccess::TAdmServer& connection);
    virtual QWidget* CreateServerMonitor(QWidget* mainWindow);
    virtual void RunDumpDialog(QWidget* mainWindow, const DumpSource& source);
    virtual void RunOptionsDialog(QWidget* mainWindow);
    virtual void RunExToolsDialog(QWidget* mainWindow);

protected:
    void notInstalled();

    platform::UiService& m_ui;
};

} // namespace quarim
