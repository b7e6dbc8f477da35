#pragma once

#include <QString>

class TMainForm;

// The windows and actions of the main menu that other parts own (payments list,
// shift reports, telegram list, workplace dialog, database maintenance, ...), by
// the menu item's name (MPays, N10, NTlg, MOpen, ...). The base has none of them:
// the window then says that the function is not installed. Each part adds its own.
class MainWindowActions {
public:
    virtual ~MainWindowActions() = default;
    // True when the item's action ran.
    virtual bool Run(const QString& itemName, TMainForm& window)
    {
        (void)itemName;
        (void)window;
        return false;
    }
    // Administrator mode was switched (open configuration windows follow it).
    virtual void AdminModeChanged(TMainForm& window) { (void)window; }
    // One minute of the update timer while it is enabled.
    virtual void UpdateTimerTick(TMainForm& window) { (void)window; }
};
