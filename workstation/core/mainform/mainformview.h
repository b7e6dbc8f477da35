#pragma once

#include <QString>

#include <cstdint>

namespace workstation {

// What the start-up and the timers change in the main window. The window
// implements it; tests use a recording one. Every call comes on the UI thread.
class MainFormView {
public:
    // Messages every child window gets: the closing one lets open windows close
    // themselves, the resize one lets them re-arrange.
    enum class ChildNotice { Close, Resize };

    virtual ~MainFormView() = default;

    // Panels 1 (operator), 2 (shift date) and 3 (status text), shown at once.
    virtual void SetStatusText(int panel, const QString& text) = 0;
    // A menu item or menu by its name (MOpen, NTlg, MCash, ...).
    virtual void SetItemEnabled(const QString& itemName, bool enabled) = 0;
    virtual void SetMainMenuShown(bool shown) = 0;
    virtual void ShowAndRepaint() = 0;
    virtual void SetSqlWaitCursor(bool wait) = 0;
    virtual void SetWindowEnabled(bool enabled) = 0;
    virtual void RepaintStatusBar() = 0;
    // Closes the main window: its close event runs the stop sequence.
    virtual void CloseWindow() = 0;
    // Asks the program to end once its event loop runs (also when asked before the
    // loop has started, as start-up does with an unusable settings file).
    virtual void EndProgram() = 0;

    virtual void AddModuleButton(int moduleId, const QString& caption, const QString& fileName) = 0;
    virtual void ShowModuleToolbar() = 0;
    virtual int ModuleButtonCount() const = 0;
    virtual int ModuleButtonId(int index) const = 0;
    virtual void SetModuleButtonStatus(int index, int status) = 0;

    virtual void StartCheckTimer(int intervalMs) = 0;
    virtual void StopCheckTimer() = 0;
    virtual void SetUpdateTimerEnabled(bool enabled) = 0;

    // The "TMainForm" section of the form settings file.
    virtual void RestorePlacement() = 0;
    virtual void SavePlacement() = 0;
    virtual void NotifyChildren(ChildNotice notice) = 0;

    // The workplace dialog (opening a shift), from the first check tick.
    virtual void OpenWorkplaceDialog() = 0;

    // Window handles the modules get as int32.
    virtual std::int32_t MainWindowHandle() const = 0;
    virtual std::int32_t ModulePanelHandle() const = 0;
};

} // namespace workstation
