#pragma once

#include "link/core/ports/vumowindow.h"
#include "link/shell/engine/vumoengine.h"
#include "link/shell/widgets/ticklabel.h"

#include <QMainWindow>

#include <chrono>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;

namespace vorlink {

class EditorPage;
class QueuePage;
class TForm_Forward;
class TForm_Info;
class TForm_Message;
class TForm_RaketaConfirm;
class ExchangeRouting;
class TForm_PerforatorIn;
class TForm_PerforatorOut;
class TForm_PerforatorUseSelect;
class TForm_About;
class TForm_AutoKSS;
class TForm_ConfirmSendTlg;
class TForm_Counters;
class SearchPage;
class TelegramListPage;
class TelegramLists;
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
    TForm_Vumo(ProgramValues values, TProtocol& journal, EngineServices services, QWidget* parent = nullptr);
    ~TForm_Vumo() override;

    VumoEngine& engine() { return *m_engine; }
    TForm_ConfirmSendTlg& confirmForm();
    // The dialogs and pop-ups, each made at its first use: start-up shows none.
    TForm_Access& accessForm();
    TForm_PrtWindowMessage& errorWindow();
    TForm_Counters& countersForm();
    TForm_AutoKSS& autoKssForm();
    TForm_Options& optionsForm();
    TForm_About& aboutForm();
    TForm_Exit& exitForm();
    TForm_RaketaConfirm& raketaForm();
    TForm_Info& infoForm();
    TForm_Message& messageForm();
    TForm_Forward& forwardForm();
    TForm_PerforatorIn& tapeInForm();
    TForm_PerforatorOut& tapeOutForm();
    TForm_PerforatorUseSelect& tapeSelectForm();

    // The pages behind the tabs other than the journal's: made at the first need,
    // at the latest right after the window's first picture.
    EditorPage* editorPage();
    QueuePage* queuePage();
    // The tape input dialog, modal: its text after "Принять".
    std::optional<QByteArray> ReadTape();

    // The operator's commands and the windows the line protocol opens.
    // The re-send of a received telegram: filed at once, without asking.
    void FileWithoutConfirmation(const QString& text);
    // "Переслать" of the received list: category, net and index asked, then filed.
    void ForwardTelegram(const QString& text, const QString& sourcePath);
    void ShowReceiptConfirm(const QString& text);
    void ShowCentreMessage(const QString& text);
    void ShowCategoryAlert();
    void CloseCategoryAlert();
    // The tape output dialog (text to punch); nothing without a perforator.
    void PunchOem(const QByteArray& text);
    void PunchWide(const QString& text);
    QMenu* journalMenu() const { return m_journalMenu; }
    QComboBox* routeSource() const { return m_routeFrom; }
    QComboBox* routeTarget() const { return m_routeTo; }
    QPushButton* routeStart() const { return m_routeStart; }
    QPushButton* routeFeed() const { return m_routeFeed; }

    TelegramListPage* sentPage();
    TelegramListPage* receivedPage();
    SearchPage* searchPage();
    // The lists the engine refreshes, attached to the pages once they are made.
    void AttachLists(TelegramLists& lists);
    // The header as the operator sees it.
    QLabel* centreInLabel() const { return m_centreIn; }
    QLabel* centreOutLabel() const { return m_centreOut; }
    QLabel* modeLabel() const { return m_labelMode; }
    QLabel* modeHintLabel() const { return m_modeHint; }
    QLabel* scanCaptionLabel() const { return m_scanCaption; }
    QLabel* centreSilentLabel() const { return m_centreSilent; }
    TPrtWindow* journalView() const { return m_prtWindow; }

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
    void showHubState(const QString& text) override;
    void showStopSoundButton(bool visible) override;
    void showScanCountdown(const QString& text) override;
    void showOutCount(int count) override;
    void showCentreSilent(bool silent) override;
    void clearEditorForNewTelegram() override;
    void perforatorStateChanged() override;
    void perforatorRead(const QByteArray& text) override;
    void perforatorPunched() override;
    void perforatorEndOfTape() override;
    void refreshJournal() override;
    bool askExit() override;
    void closeWindow() override;
    void endSession() override;
    void stopTimer() override;
    void pause(int milliseconds) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // "Настройки": behind the settings lock, the options dialog and its apply.
    void MenuOptionsClick();
    // The menu "Счетчики" and a click on either counter field.
    void Counters1Click();
    // "АВТОКСС" on the editor page: the request goes into the editor.
    void TntButton_AutoKSSClick();
    // The "КГ" buttons in their row order: КГ0, КГ1, КГ2, КГ4, КГ5.
    void SignalButtonClick(int button);
    void Button_DialClick();
    void Button_StopSoundClick();
    // The journal's pop-up menu as it is about to open.
    void PrepareJournalMenu();
    // "Вставить на "Передачу"": the clipboard text straight into the channel.
    void Menu_PasteProtocolSendClick();
    // The routing bar: the start button's click (now down or up), the lists and "Прогон".
    void SpeedButton_ProtocolExchangeStartClick();
    void ComboBox_ProtocolExchangeFromChange();
    void ComboBox_ProtocolExchangeToChange();
    void Button_ProtocolExchangePerfSkipClick();
    void buildMenus();
    QWidget* buildHeader();
    QWidget* buildJournalPage();
    // The tray icon, made when first needed; shown after the first picture when there is a tray.
    QSystemTrayIcon& tray();
    void showTrayIcon();
    void buildJournalMenu();
    void buildPages();
    static constexpr int kQueuePageIndex = 1;
    static constexpr int kSentPageIndex = 2;
    void putInTab(int index, QWidget* page);
    void attachLists();
    void restoreFromTray();
    bool trayIconShown();

    TForm_About* m_about = nullptr;
    TForm_Exit* m_exit = nullptr;
    TForm_Access* m_access = nullptr;
    TForm_PrtWindowMessage* m_errorWindow = nullptr;
    TForm_ConfirmSendTlg* m_confirm = nullptr;
    TForm_Counters* m_counters = nullptr;
    TForm_AutoKSS* m_autoKss = nullptr;
    TForm_Options* m_options = nullptr;
    TForm_RaketaConfirm* m_raketa = nullptr;
    TForm_Info* m_info = nullptr;
    TForm_Message* m_message = nullptr;
    TForm_Forward* m_forward = nullptr;
    TForm_PerforatorIn* m_tapeIn = nullptr;
    TForm_PerforatorOut* m_tapeOut = nullptr;
    TForm_PerforatorUseSelect* m_tapeSelect = nullptr;
    // The pop-ups' title, once the program has one, and their one-second step.
    std::optional<QString> m_popupTitle;
    std::chrono::milliseconds m_second{};
    EditorPage* m_editorPage = nullptr;
    QueuePage* m_queuePage = nullptr;
    QMenu* m_journalMenu = nullptr;
    QAction* m_copyAll = nullptr;
    QAction* m_copyReceived = nullptr;
    QAction* m_copySent = nullptr;
    QAction* m_punchReceived = nullptr;
    QAction* m_punchSent = nullptr;
    QAction* m_pasteSend = nullptr;
    QAction* m_newTelegram = nullptr;
    QComboBox* m_routeFrom = nullptr;
    QComboBox* m_routeTo = nullptr;
    QPushButton* m_routeStart = nullptr;
    QPushButton* m_routeFeed = nullptr;
    QWidget* m_routePanel = nullptr;
    std::unique_ptr<ExchangeRouting> m_routing;
    TelegramListPage* m_sentPage = nullptr;
    TelegramListPage* m_receivedPage = nullptr;
    SearchPage* m_searchPage = nullptr;
    QTimer* m_timer = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    int m_trayIndex = 0;
    QString m_trayToolTip = QString::fromLatin1(kDefaultTitle);
    QTabWidget* m_pages = nullptr;
    QWidget* m_journalPage = nullptr;
    TPrtWindow* m_prtWindow = nullptr;
    QDateEdit* m_journalDate = nullptr;
    TickLabel* m_labelTime = nullptr;
    QLabel* m_labelMode = nullptr;
    QLabel* m_modeHint = nullptr;
    TickLabel* m_centreIn = nullptr;
    TickLabel* m_centreOut = nullptr;
    TickLabel* m_numberIn = nullptr;
    TickLabel* m_numberOut = nullptr;
    TickLabel* m_outputFiles = nullptr;
    TickLabel* m_scanCountdown = nullptr;
    QLabel* m_scanCaption = nullptr;
    QLabel* m_centreSilent = nullptr;
    TickLabel* m_rxCount = nullptr;
    TickLabel* m_txCount = nullptr;
    QLabel* m_labelState = nullptr;
    QLabel* m_labelConnect = nullptr;
    QLabel* m_labelPrfConnect = nullptr;
    QPushButton* m_dial = nullptr;
    QCheckBox* m_registers = nullptr;
    // КГ0, КГ1, КГ2, КГ4, КГ5 in this order.
    QList<QPushButton*> m_signalButtons;
    static constexpr int kSignalVashButton = 1;
    static constexpr int kSignalStopButton = 2;
    static constexpr int kSignalReceiptButton = 3;
    static constexpr int kArrowLitMs = 1000;
    QLabel* m_arrowUp = nullptr;
    QLabel* m_arrowDown = nullptr;
    TickLabel* m_keepAlive = nullptr;
    QLabel* m_hubState = nullptr;
    QPushButton* m_stopSound = nullptr;
    std::unique_ptr<VumoEngine> m_engine;
    // Held for the pages until they are made.
    std::optional<SettingsControls> m_settingsShown;
    bool m_perforatorButtonsShown = false;
    bool m_pagesQueued = false;
    bool m_pagesMade = false;
    TelegramLists* m_lists = nullptr;
    bool m_closing = false;
    bool m_sessionEnded = false;
};

} // namespace vorlink
