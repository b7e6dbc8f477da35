#pragma once

namespace mysqlaccess {
class TAdmDatabase;
} // namespace mysqlaccess

namespace quarim {

// What the table window asks of the windows around it: the database window of its
// database and the main window's commands. The null object does nothing.
class TableViewHost {
public:
    virtual ~TableViewHost() = default;
    virtual void ShowDatabaseWindow(mysqlaccess::TAdmDatabase& database) { (void)database; }
    virtual void NewTable(mysqlaccess::TAdmDatabase& database) { (void)database; }
    virtual void NewConnection() {}
    virtual void ExitProgram() {}
};

} // namespace quarim
