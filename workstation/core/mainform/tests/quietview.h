/*
 * A MainFormView whose every override does nothing, so the main form's core can run in tests
 * without drawing anything; each query answers 0.
 */
#pragma once

#include "workstation/core/mainform/mainformview.h"

#include <QString>

#include <cstdint>

namespace mainformtest {

// A main window that shows nothing.
class QuietView : public workstation::MainFormView {
public:
    void SetStatusText(int, const QString&) override {}
    void SetItemEnabled(const QString&, bool) override {}
    void SetMainMenuShown(bool) override {}
    void ShowAndRepaint() override {}
    void SetSqlWaitCursor(bool) override {}
    void SetWindowEnabled(bool) override {}
    void RepaintStatusBar() override {}
    void CloseWindow() override {}
    void EndProgram() override {}
    void AddModuleButton(int, const QString&, const QString&) override {}
    void ShowModuleToolbar() override {}
    // With a count of 0, any loop bounded by ModuleButtonCount runs no iterations, and
    // ModuleButtonId gives 0 for any index it is still asked about.
    int ModuleButtonCount() const override { return 0; }
    int ModuleButtonId(int) const override { return 0; }
    void SetModuleButtonStatus(int, int) override {}
    void StartCheckTimer(int) override {}
    void StopCheckTimer() override {}
    void SetUpdateTimerEnabled(bool) override {}
    void RestorePlacement() override {}
    void SavePlacement() override {}
    void NotifyChildren(ChildNotice) override {}
    void OpenWorkplaceDialog() override {}
    // Both handles report 0: no native window stands behind this view.
    std::int32_t MainWindowHandle() const override { return 0; }
    std::int32_t ModulePanelHandle() const override { return 0; }
};

} // namespace mainformtest
