#pragma once

class QWidget;

namespace mysqlaccess {
class TAdmDatabase;
} // namespace mysqlaccess

namespace quarim {

class TExTools;

// What the table window asks of the windows around it: the database window of its
// database and the main window's commands. The null object does nothing.
class TableViewHost {
public:
    virtual ~TableViewHost() = default;
    virtual void ShowDatabaseWindow(mysqlaccess::TAdmDatabase& database) { (void)database; }
    virtual void NewTable(mysqlaccess::TAdmDatabase& database) { (void)database; }
    virtual void NewConnection() {}
    virtual void ExitProgram() {}
    // The program's external tools list; none without the main window.
    virtual TExTools* ExternalTools() { return nullptr; }
    // The main window's "E&xternal Tools" command.
    virtual void SetupExternalTools() {}
    // Takes a window of the data sheet (a BLOB window) among the main window's
    // children; false when there is no main window and the caller shows it alone.
    virtual bool AddChildWindow(QWidget* window)
    {
        (void)window;
        return false;
    }
    // The main window's bars follow a child whose page changed.
    virtual void ArrangeToolbars(QWidget* form) { (void)form; }
};

} // namespace quarim
