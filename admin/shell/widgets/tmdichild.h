#pragma once

#include "admin/shell/toolbarlayout.h"

#include <QString>

#include <utility>
#include <vector>

class QMenu;
class QWidget;

namespace mysqlaccess {
class TAdmDatabase;
class TAdmServer;
} // namespace mysqlaccess

namespace quarim {

// What every MDI child of the main window shows the main window: its kind (which
// decides the toolbars), the model object it is bound to, whether it may close,
// the actions the main toolbars forward to it, and the menus it merges into the
// main menu bar (group index 0 replaces File, 1 follows it, 5 stands between View
// and Setup).
class TMdiChild {
public:
    virtual ~TMdiChild() = default;

    virtual TChildKind ChildKind() const = 0;
    virtual mysqlaccess::TAdmDatabase* ChildDatabase() const { return nullptr; }
    virtual mysqlaccess::TAdmServer* ChildServer() const { return nullptr; }

    // Set-up after the creator has set the model object; throws on failure.
    virtual void SetupWindow() {}
    // The security window's load; false closes the window again.
    virtual bool LoadSecurity() { return true; }
    // Asked before the main window closes the child (save questions, owned windows).
    virtual bool CanClose() { return true; }
    // The user is gone (a logout, a termination signal): keep what closing would ask
    // about or lose, so that closing afterwards asks nothing.
    virtual void KeepUnsavedWork() {}
    // Runs the child's action of that name; false when it has none.
    virtual bool RunAction(const QString& name)
    {
        (void)name;
        return false;
    }

    virtual ChildBarState BarState() const { return {}; }
    virtual bool FilterBoxVisible() const { return false; }
    virtual bool ColumnsVisible() const { return false; }
    virtual bool RawData() const { return false; }
    virtual void SetShowRawData(bool value) { (void)value; }

    virtual std::vector<std::pair<int, QMenu*>> MergedMenus() const { return {}; }
};

// Closes a child from its own menu or action: its frame in the main window, so no
// empty frame stays behind; a window shown on its own closes itself.
void CloseChildWindow(QWidget& child);

} // namespace quarim
