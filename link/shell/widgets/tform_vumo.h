#pragma once

#include "link/shell/engine/vumoengine.h"
#include "link/shell/engine/vumowindow.h"

#include <QMainWindow>

#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;

namespace vorlink {

class TForm_About;
class TForm_AutoKSS;
class TForm_ConfirmSendTlg;
class TForm_Counters;
class SearchPage;
class TelegramListPage;
class TForm_Access;
class TForm_Options;
class TForm_Exit;
class TForm_PrtWindowMessage;
class TPrtWindow;

// The one main window of the link program. Its logic lives in VumoEngine; the
// window shows what the engine tells it and hands it the operator's actions.
class TForm_Vumo : public QMainWindow, public VumoWindow {
public:
    // The services reach the engine unchanged; the window replaces none of them.
    TForm_Vumo(ProgramValues values, TProtocol& journal, EngineServices services = {}, QWidget* parent = nullptr);
    ~TForm_Vumo() override;

    VumoEngine& engine() { return *m_engine; }
    TForm_Access& accessForm() { return *m_access; }
    TForm_PrtWindowMessage& errorWindow() { return *m_errorWindow; }
    TForm_ConfirmSendTlg& confirmForm() { return *m_confirm; }
    TForm_Counters& countersForm() { return *m_counters; }
    TForm_AutoKSS& autoKssForm() { return *m_autoKss; }
    TForm_Options& optionsForm() { return *m_options; }

    // "Настройки": behind the settings lock, the options dialog and its apply.
    void MenuOptionsClick();

    // The menu "Счетчики" and a click on either counter field.
    void Counters1Click();
    // "АВТОКСС" on the editor page: the request goes into the editor.
    void TntButton_AutoKSSClick();
    TelegramListPage* sentPage() const { return m_sentPage; }
    TelegramListPage* receivedPage() const { return m_receivedPage; }
    SearchPage* searchPage() const { return m_searchPage; }

    // VumoWindow
    void setTitle(const QString& caption, const QString& title) override;
    void collectSettings(SettingsControls& controls) override;
    void applySettings(const SettingsControls& controls) override;
    void showJournalPage() override;
    void showDate(const QDate& day) override;
    void showMode(bool automatic) override;
    void showTime(const QString& hhColonNnColonSs) override;
    void hideToTray() override;
    void minimizeWindow() override;
    void restoreAndRaise() override;
    void applyScreenFont(const FontSetting& font) override;
    void setDialVisible(bool visible) override;
    void setConnectLabels(const QString& line, const QString& perforator) override;
    void showPerforatorButtons(bool visible) override;
    void showPerforatorState(PerforatorLight light) override;
    void setChannelStateText(const QString& text) override;
    void setSignalButtons(const SignalButtons& buttons) override;
    void showStatusTail(const QString& text) override;
    void showLineActivity(bool sent) override;
    void showTickDisplays(const TickDisplays& displays) override;
    void setTrayIndex(int index) override;
    void showKeepAlive(const QString& text) override;
    void showStopSoundButton(bool visible) override;
    void showScanCountdown(const QString& text) override;
    void showOutCount(int count) override;
    void refreshJournal() override;
    bool askExit() override;
    void closeWindow() override;
    void endSession() override;
    void stopTimer() override;
    void pause(int milliseconds) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    QWidget* buildHeader();
    QWidget* buildJournalPage();
    void buildTray();
    void restoreFromTray();

    TForm_About* m_about = nullptr;
    TForm_Exit* m_exit = nullptr;
    TForm_Access* m_access = nullptr;
    TForm_PrtWindowMessage* m_errorWindow = nullptr;
    TForm_ConfirmSendTlg* m_confirm = nullptr;
    TForm_Counters* m_counters = nullptr;
    TForm_AutoKSS* m_autoKss = nullptr;
    TForm_Options* m_options = nullptr;
    TelegramListPage* m_sentPage = nullptr;
    TelegramListPage* m_receivedPage = nullptr;
    SearchPage* m_searchPage = nullptr;
    QTimer* m_timer = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget* m_journalPage = nullptr;
    QWidget* m_editorPage = nullptr;
    TPrtWindow* m_prtWindow = nullptr;
    QDateEdit* m_journalDate = nullptr;
    QLabel* m_labelTime = nullptr;
    QLabel* m_labelMode = nullptr;
    QLabel* m_labelState = nullptr;
    QLabel* m_labelConnect = nullptr;
    QLabel* m_labelPrfConnect = nullptr;
    QPushButton* m_dial = nullptr;
    QCheckBox* m_registers = nullptr;
    QList<QPushButton*> m_perforatorButtons;
    // КГ0, КГ1, КГ2, КГ4, КГ5 in this order.
    QList<QPushButton*> m_signalButtons;
    static constexpr int kSignalVashButton = 1;
    static constexpr int kSignalStopButton = 2;
    static constexpr int kSignalReceiptButton = 3;
    static constexpr int kArrowLitMs = 1000;
    QLabel* m_arrowUp = nullptr;
    QLabel* m_arrowDown = nullptr;
    QLabel* m_keepAlive = nullptr;
    QPushButton* m_stopSound = nullptr;
    std::unique_ptr<VumoEngine> m_engine;
    bool m_closing = false;
    bool m_sessionEnded = false;
};

} // namespace vorlink
