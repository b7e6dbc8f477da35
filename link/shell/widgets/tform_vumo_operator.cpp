/*
 * Connects the main window's operator controls to the engine: handlers read the engine's config
 * and status, change status fields, and call the channel, line, sound and routing services. Pages
 * and dialogs are reached through accessors such as editorPage() and confirmForm(); editorPage()
 * builds the pages on first use. Perforator events reach only the tape dialogs that already exist
 * and are visible, so anything arriving before then is dropped. The journal's context menu is
 * built once and has its entries' visibility recomputed each time it opens.
 */
#include "link/shell/widgets/tform_vumo.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/linetext.h"
#include "link/channel/widgets/clipboardtext.h"
#include "link/channel/widgets/prtwindow.h"
#include "link/shell/editor/editorfiling.h"
#include "link/shell/editor/exchangerouting.h"
#include "link/shell/widgets/editorpage.h"
#include "link/shell/widgets/operatorforms.h"
#include "link/shell/widgets/tapeforms.h"
#include "link/shell/widgets/tform_confirmsendtlg.h"
#include "platform/codepage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <iterator>

// The operator's commands of the main window: the journal's menu, the "КГ"
// buttons, the windows the line protocol opens, forwarding, the tape dialogs and
// the routing bar.
namespace vorlink {

// Needs m_prtWindow to exist already, since it is dereferenced at once; m_registers is read only
// when a copy action fires, so its checked state is taken at that moment.
void TForm_Vumo::buildJournalMenu()
{
    m_journalMenu = new QMenu(this);
    const QString quoteReceive = QStringLiteral("\"Прием\"");
    const QString quoteSend = QStringLiteral("\"Передачу\"");
    m_copyAll = m_journalMenu->addAction(QStringLiteral("Копировать"));
    m_copyReceived = m_journalMenu->addAction(QStringLiteral("Копировать ") + quoteReceive);
    m_copySent = m_journalMenu->addAction(QStringLiteral("Копировать ") + quoteSend);
    m_punchReceived = m_journalMenu->addAction(quoteReceive + QStringLiteral(" на перфоратор"));
    m_punchSent = m_journalMenu->addAction(quoteSend + QStringLiteral(" на перфоратор"));
    m_pasteSend = m_journalMenu->addAction(QStringLiteral("Вставить на ") + quoteSend);
    // Each action gets a Latin-1 object name so it can be looked up by name.
    const std::pair<QAction*, const char*> names[] = {{m_copyAll, "Menu_Copy"},
                                                      {m_copyReceived, "Menu_CopyReceive"},
                                                      {m_copySent, "Menu_CopySend"},
                                                      {m_punchReceived, "Menu_ReceiveToPerforator"},
                                                      {m_punchSent, "Menu_SendToPerforator"},
                                                      {m_pasteSend, "Menu_PasteProtocolSend"}};
    for (const auto& [action, name] : names)
        action->setObjectName(QString::fromLatin1(name));
    // Copy All passes PrtViewLogic::kAllText as its filter where the other two pass a journal, so
    // one lambda covers all three.
    const std::pair<QAction*, int> copies[]
        = {{m_copyAll, int(PrtViewLogic::kAllText)}, {m_copyReceived, kJournalReceived}, {m_copySent, kJournalSent}};
    for (const auto& [action, filter] : copies) {
        // The filter is captured by value because the local array is gone once the menu is built.
        connect(action, &QAction::triggered, this,
                [this, journal = filter] { m_prtWindow->CopyToClipboard(journal, m_registers->isChecked()); });
    }
    // Punching sends the selected text of one journal through PunchOem, which drops it when the
    // perforator is disabled.
    for (const auto& [action, filter] : {std::pair{m_punchReceived, kJournalReceived}, std::pair{m_punchSent, kJournalSent}})
        connect(action, &QAction::triggered, this,
                [this, journal = filter] { PunchOem(m_prtWindow->GetSelectedText(journal, true)); });
    connect(m_pasteSend, &QAction::triggered, this, &TForm_Vumo::Menu_PasteProtocolSendClick);
    // Visibility is recomputed on every opening, so the config, the selection and the clipboard
    // are read as they are at that moment.
    connect(m_journalMenu, &QMenu::aboutToShow, this, &TForm_Vumo::PrepareJournalMenu);
    m_prtWindow->setContextMenuPolicy(Qt::CustomContextMenu);
    // customContextMenuRequested gives widget coordinates, while popup needs screen coordinates.
    connect(m_prtWindow, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_journalMenu->popup(m_prtWindow->mapToGlobal(at)); });
}

void TForm_Vumo::PrepareJournalMenu()
{
    // The punch entries appear only when the perforator is enabled and the protocol window has a
    // selection.
    const bool punch = m_engine->config().prfEnable && m_prtWindow->HasSelection();
    m_punchReceived->setVisible(punch);
    m_punchSent->setVisible(punch);
    // Paste is hidden in automatic mode and whenever the clipboard holds no text.
    m_pasteSend->setVisible(!m_engine->status().AutomaticMode && !GetClipboardText().isEmpty());
}

void TForm_Vumo::Menu_PasteProtocolSendClick()
{
    const QString text = GetClipboardText();
    // Nothing is sent if the operator declines; otherwise the Unicode text is encoded as CP1251
    // and then converted to OEM bytes before sending.
    if (confirmForm().Confirm(QStringLiteral("Отправка содержимого буфера обмена"), text))
        m_engine->services().channel->Send(AnsiToOem(platform::fromUnicode(text, platform::CodePage::Cp1251)));
}

void TForm_Vumo::clearEditorForNewTelegram()
{
    editorPage()->Action_NewTlgExecute(false);
}

void TForm_Vumo::FileWithoutConfirmation(const QString& text)
{
    // Parses the text into a telegram, records its lines in the engine status, then files it
    // through the editor page.
    const EditorTelegram telegram = TelegramOfText(text);
    m_engine->status().EditorLines = telegram.lines;
    editorPage()->FileEditorTelegram(telegram, false);
}

void TForm_Vumo::ForwardTelegram(const QString& text, const QString& sourcePath)
{
    const std::optional<QString> memo = ForwardMemoText(text);
    // Without a memo the method returns before the scan countdown is reset.
    if (!memo)
        return;
    // The editor's category combo items are offered in their combo order.
    QStringList categories;
    for (int i = 0; i < editorPage()->Category()->count(); ++i)
        categories << editorPage()->Category()->itemText(i);
    // Filing happens only when the operator picks a target and a source path is known; the journal
    // page is shown only when filing succeeds.
    if (const std::optional<ForwardTarget> target = forwardForm().Ask(categories, *memo); target && !sourcePath.isEmpty()) {
        if (FileForward(*m_engine, sourcePath, *target, *memo))
            showJournalPage();
    }
    // The scan countdown restarts whether or not anything was forwarded.
    m_engine->SetScanCountdown(kStartScanCountdown);
}

void TForm_Vumo::SignalButtonClick(int button)
{
    // Nothing happens while the channel is disconnected, not even the focus change.
    if (!m_engine->services().channel->IsConnected())
        return;
    m_engine->status().AnswerBackArmed = true;
    constexpr int kZZButton = 0;
    // Every button except index 0 leaves automatic mode.
    if (button != kZZButton)
        m_engine->SetAutomaticMode(false);
    // The button index selects the signal; for example button 2 sends kSignalStop. The receipt
    // button is handled first, and any index outside 0..4 sends nothing.
    constexpr int kSignals[] = {kSignalZZ, kSignalVash, kSignalStop, -1, kSignalText};
    if (button == kSignalReceiptButton)
        ShowReceiptConfirm(QString());
    else if (button >= 0 && button < int(std::size(kSignals)))
        m_engine->line().SendServiceSignal(kSignals[button]);
    // Focus goes back to the journal page after every connected click.
    m_journalPage->setFocus();
}

void TForm_Vumo::ShowReceiptConfirm(const QString& text)
{
    const _tlg_config& config = m_engine->config();
    raketaForm().Open(text, m_engine->status().NumberInput, editorPage()->OperatorName(), editorPage()->OperatorListVisible(),
                      config.rAutoConfirm, config.rAutoConfirmClose, config.soundRaketaType, config.soundRaketaFile);
}

void TForm_Vumo::ShowCentreMessage(const QString& text)
{
    messageForm().ShowMessageText(text);
}

void TForm_Vumo::ShowCategoryAlert()
{
    infoForm().ShowAlert(m_engine->config().soundKType, m_engine->config().soundKFile);
}

void TForm_Vumo::CloseCategoryAlert()
{
    // The alert is closed only if the info form already exists; the form is not created just to
    // close it.
    if (m_info)
        m_info->CloseAlert();
}

void TForm_Vumo::Button_DialClick()
{
    constexpr int kDialHoldSeconds = 60;
    m_engine->services().channel->SetVpnOnline(true);
    // The VPN link is brought online and DisconnectCountdown is set to 60, a value named in
    // seconds.
    m_engine->status().DisconnectCountdown = kDialHoldSeconds;
}

void TForm_Vumo::Button_StopSoundClick()
{
    m_engine->services().sound->Stop();
    m_engine->status().NoLinkAlarmCounter = -1;
    m_stopSound->setVisible(false);
}

void TForm_Vumo::PunchOem(const QByteArray& text)
{
    // With the perforator disabled the text is dropped silently; the same holds for PunchWide.
    if (m_engine->config().prfEnable)
        tapeOutForm().ShowOem(text);
}

void TForm_Vumo::PunchWide(const QString& text)
{
    if (m_engine->config().prfEnable)
        tapeOutForm().ShowWide(text);
}

std::optional<QByteArray> TForm_Vumo::ReadTape()
{
    return tapeInForm().Run();
}

void TForm_Vumo::perforatorStateChanged()
{
    // Forwarded only to tape dialogs that exist and are visible; events for a hidden or
    // never-opened dialog are lost.
    if (m_tapeIn && m_tapeIn->isVisible())
        m_tapeIn->UpdatePortState();
    if (m_tapeOut && m_tapeOut->isVisible())
        m_tapeOut->UpdatePortState();
}

void TForm_Vumo::perforatorRead(const QByteArray& text)
{
    if (m_tapeIn && m_tapeIn->isVisible())
        m_tapeIn->AppendReadText(text);
}

void TForm_Vumo::perforatorPunched()
{
    if (m_tapeOut && m_tapeOut->isVisible())
        m_tapeOut->UpdateProgress();
}

void TForm_Vumo::perforatorEndOfTape()
{
    if (m_tapeIn && m_tapeIn->isVisible())
        m_tapeIn->OnTapeEnd();
}

void TForm_Vumo::SpeedButton_ProtocolExchangeStartClick()
{
    // The combo index is cast straight to RouteMedium, so item order must match the enum; no
    // selection (-1) gives nullopt.
    const auto medium = [](const QComboBox* list) {
        return list->currentIndex() < 0 ? std::nullopt : std::optional<RouteMedium>(RouteMedium(list->currentIndex()));
    };
    const bool down = m_routeStart->isChecked();
    const std::optional<RouteMedium> source = medium(m_routeFrom);
    const std::optional<RouteMedium> target = medium(m_routeTo);
    // Both combos are locked before Click when both media are chosen; the loop at the end enables
    // them again if routing does not stay on.
    if (source && target) {
        m_routeFrom->setEnabled(false);
        m_routeTo->setEnabled(false);
    }
    // The button stays down only if it was pressed down and Click accepted; for example a refused
    // Click releases it, restores the button colour and enables the combos again.
    const bool stays = m_routing->Click(source, target, down) && down;
    m_routeStart->setChecked(stays);
    QPalette palette = m_routePanel->palette();
    // The panel turns gray while routing runs, and otherwise takes the tab widget's button colour.
    palette.setColor(QPalette::Window, stays ? QColor(Qt::gray) : m_pages->palette().color(QPalette::Button));
    m_routePanel->setPalette(palette);
    for (QWidget* w : std::initializer_list<QWidget*>{m_routeFrom, m_routeTo, m_routeFeed})
        w->setEnabled(!stays);
}

void TForm_Vumo::ComboBox_ProtocolExchangeFromChange()
{
    // Tape is refused while the routing cannot use it, and the selection falls back to Line.
    if (m_routeFrom->currentIndex() == int(RouteMedium::Tape) && !m_routing->TapeUsable())
        m_routeFrom->setCurrentIndex(int(RouteMedium::Line));
}

void TForm_Vumo::ComboBox_ProtocolExchangeToChange()
{
    if (m_routeTo->currentIndex() == int(RouteMedium::Tape) && !m_routing->TapeUsable())
        m_routeTo->setCurrentIndex(int(RouteMedium::Line));
    // The feed button is shown only when the target is tape.
    m_routeFeed->setVisible(m_routeTo->currentIndex() == int(RouteMedium::Tape));
}

void TForm_Vumo::Button_ProtocolExchangePerfSkipClick()
{
    m_routing->FeedLeader();
}

} // namespace vorlink
