#pragma once

#include <QList>

class QMdiSubWindow;
class QWidget;

namespace mysqlaccess {
class TAdmDatabase;
} // namespace mysqlaccess

namespace quarim {

class TReportObjects;

// What the child windows of the data and SQL tools ask of the main window, so they
// hold this and never the frame itself.
class MainWindowService {
public:
    virtual ~MainWindowService() = default;

    // The frame as the parent of the windows it is asked to make.
    virtual QWidget* Frame() = 0;
    // Adds a child window to the frame, shown; the frame takes it over.
    virtual QMdiSubWindow* AddChildWindow(QWidget* child) = 0;
    virtual QList<QMdiSubWindow*> ChildWindows() const = 0;
    virtual void ActivateChildWindow(QMdiSubWindow* window) = 0;
    // Shows the bars that fit the child (nullptr: none of its own) and lays them out.
    virtual void ArrangeToolbars(QWidget* form) = 0;
    // The connection tree repaints its nodes (a database closed by its window).
    virtual void RefreshConnectionTree() = 0;
    virtual QWidget* FindDatabaseWindow(const mysqlaccess::TAdmDatabase* database) const = 0;
    virtual void ShowDatabaseWindow(mysqlaccess::TAdmDatabase* database) = 0;
    // The menu's "New Connection" and "External Tools", as if chosen there.
    virtual void NewConnection() = 0;
    virtual void SetupExternalTools() = 0;
    // Closes the program once the running handler has returned.
    virtual void ExitProgram() = 0;
    // The report designer objects: the report on the frame's own connection.
    virtual TReportObjects& Reports() = 0;
};

} // namespace quarim
