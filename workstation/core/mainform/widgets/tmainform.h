#pragma once

#include "workstation/core/forms/widgets/taboutbox.h"
#include "workstation/core/forms/widgets/tbaseform.h"
#include "workstation/core/mainform/mainformcore.h"
#include "workstation/core/mainform/mainformview.h"
#include "workstation/core/settings/widgets/adminpasswordforms.h"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;

namespace workstation {

class MainStatusBar;
class TMyToolButton;

// The workstation's frame window: the multiple-document area, the main menu, the
// module buttons and the status bar. Start-up, shutdown, the hub and the timers
// are MainFormCore's; the window shows what it asks for and runs the menus.
class TMainForm : public QMainWindow, public TBaseForm, private MainFormView {
    Q_OBJECT
public:
    // What every child window gets when the main window closes (Close) and when
    // it is resized (Resize).
    static inline const QEvent::Type kCloseNoticeEvent = QEvent::Type(QEvent::User);
    static inline const QEvent::Type kResizeNoticeEvent = QEvent::Type(QEvent::User + 1);

    // Builds the subsystems with `buildPorts`, then does the start-up work:
    // settings from settingsFolder's "winzelk.ini" (the executable's folder),
    // "Dovrant.set" in formFolder (the current folder). Without dialogs (UI_LOG,
    // tests) its messages go to the UI service.
    TMainForm(FormServices& forms, const WorkstationPortsFactory& buildPorts, const QString& settingsFolder,
              const QString& formFolder, bool dialogs, std::shared_ptr<const platform::Clock> clock, QWidget* owner = nullptr);
    ~TMainForm() override;

    // The creation event: run by the entry once the constructor has returned.
    void FormCreate() { m_core.FormCreate(); }

    MainFormCore& Core() { return m_core; }
    // The start ended with its box (no usable settings file, no server): the
    // program's exit status tells a script so.
    bool StartEnded() const { return m_startEnded; }
    QMdiArea* MdiArea() const { return m_mdi; }
    MainStatusBar* StatusPanels() const { return m_statusBar; }
    QTimer* CheckTimer() { return &m_checkTimer; }
    QAction* Item(const QString& itemName) const;
    std::vector<TMyToolButton*> ModuleButtons() const { return m_moduleButtons; }
    QMenu* ModulePopup() const { return m_modulePopup; }

    void SetAboutBox(TAboutBox* box) { m_aboutBox = box; }
    void SetAdminForms(TAdminPasswordEnterForm* enter, TAdminPasswordChangeForm* change);

    // Menu handlers that other code may call.
    void AdminOnOffMenuItemClick();
    void AdminPasswordChangeMenuItemClick();
    void RunModulePopupItem(const QString& itemName, TMyToolButton* button);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void buildBottomPanel();
    QAction* addItem(QMenu* menu, const QString& caption, const QString& name);
    void itemClicked(const QString& itemName);
    // Runs a menu item of another subsystem; says that the function is not
    // installed when that subsystem has none.
    void runMenuAction(bool (MenuActionsPort::*action)(QWidget*));
    void notAvailable();
    void moduleState(int moduleId, const QString& notRunning);
    void showHelp();
    void showAbout();

    // MainFormView
    void SetStatusText(int panel, const QString& text) override;
    void SetItemEnabled(const QString& itemName, bool enabled) override;
    void SetMainMenuShown(bool shown) override;
    void ShowAndRepaint() override;
    void SetSqlWaitCursor(bool wait) override;
    void SetWindowEnabled(bool enabled) override { setEnabled(enabled); }
    void RepaintStatusBar() override;
    void CloseWindow() override { close(); }
    void EndProgram() override;
    void AddModuleButton(int moduleId, const QString& caption, const QString& fileName) override;
    void ShowModuleToolbar() override;
    int ModuleButtonCount() const override { return int(m_moduleButtons.size()); }
    int ModuleButtonId(int index) const override;
    void SetModuleButtonStatus(int index, int status) override;
    void StartCheckTimer(int intervalMs) override { m_checkTimer.start(intervalMs); }
    void StopCheckTimer() override { m_checkTimer.stop(); }
    void SetUpdateTimerEnabled(bool enabled) override;
    void RestorePlacement() override;
    void SavePlacement() override { TBaseForm::SavePlacement(); }
    void NotifyChildren(ChildNotice notice) override;
    void OpenWorkplaceDialog() override;
    std::int32_t MainWindowHandle() const override;
    std::int32_t ModulePanelHandle() const override;

    bool m_dialogs; // messages in windows of their own, else through the UI service
    QMdiArea* m_mdi;
    MainStatusBar* m_statusBar = nullptr;
    QWidget* m_bottomPanel = nullptr;
    QToolBar* m_moduleBar = nullptr;
    QMenu* m_modulePopup = nullptr;
    QPointer<TMyToolButton> m_popupButton;
    std::vector<TMyToolButton*> m_moduleButtons;
    QTimer m_checkTimer;
    QTimer m_updateTimer;
    QPointer<TAboutBox> m_aboutBox;
    QPointer<TAdminPasswordEnterForm> m_adminEnter;
    QPointer<TAdminPasswordChangeForm> m_adminChange;
    bool m_waitCursor = false;
    bool m_startEnded = false;
    MainFormCore m_core; // last: its start-up uses everything above
};

} // namespace workstation
