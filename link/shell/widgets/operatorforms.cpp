/*
 * Builds four small operator dialogs: a receipt confirmation with a countdown, an alert for a
 * category telegram with a repeating sound, a window for a centre's message, and a forwarding
 * dialog that collects category, net and index. The confirmation and the alert each create a
 * helper object (ReceiptConfirmClock, CategoryAlertSound) when shown. A QTimer steps that helper
 * at the interval given to the constructor, and the helper is closed and dropped when the dialog
 * hides or closes. Every dialog but the forwarding one is shown through
 * platform::showWhenNoOtherModal with the other-modal probe. TForm_Forward is run only through
 * Ask.
 */
#include "link/shell/widgets/operatorforms.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/linetext.h"
#include "link/core/ports/othermodalprobe.h"
#include "link/core/ports/soundplayer.h"
#include "link/shell/editor/editorstate.h"
#include "link/shell/widgets/smallforms.h"
#include "platform/uiservice.h"
#include "platform/widgets/othermodal.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

namespace vorlink {
namespace {

// Matches the three-digit, zero-padded number that Open writes into the field.
constexpr int kNumberLength = 3;
constexpr int kNameLength = 14;
const QString kCaption = QStringLiteral("Vumo/COM");

// Puts a stretch before the buttons, so the row is right-aligned; the caller adds the returned
// layout to its own.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

} // namespace

TForm_RaketaConfirm::TForm_RaketaConfirm(platform::UiService& ui, SoundPlayer& sound, const OtherModalProbe& otherModal,
                                         std::function<void(const QByteArray&)> send, std::chrono::milliseconds second,
                                         QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_sound(sound)
    , m_otherModal(otherModal)
    , m_send(std::move(send))
    , m_message(new QLabel)
    , m_number(new QLineEdit(QStringLiteral("000")))
    , m_name(new QLineEdit)
    , m_confirm(new QPushButton(QStringLiteral("Подтвердить")))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("Form_RaketaConfirm"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_message->setObjectName(QStringLiteral("Label_Msg"));
    m_message->setWordWrap(true);
    m_number->setObjectName(QStringLiteral("Edit_N"));
    m_number->setMaxLength(kNumberLength);
    m_name->setObjectName(QStringLiteral("Edit_Name"));
    m_name->setMaxLength(kNameLength);
    m_confirm->setObjectName(QStringLiteral("Button_Confirm"));
    auto* refuse = new QPushButton(QStringLiteral("Отказаться"));
    refuse->setObjectName(QStringLiteral("Button_Refuse"));
    // The interval is only set here; Open starts the timer, and only when the clock's Show returns
    // true.
    m_timer->setInterval(second);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Подтверждение приема Р")));
    layout->addWidget(m_message);
    layout->addWidget(m_number);
    layout->addWidget(m_name);
    layout->addLayout(buttonRow({m_confirm, refuse}));
    connect(m_confirm, &QPushButton::clicked, this, &TForm_RaketaConfirm::ConfirmClick);
    // Refusing sends nothing: close runs closeEvent, which stops the countdown and drops the
    // clock.
    connect(refuse, &QPushButton::clicked, this, &QWidget::close);
    connect(m_timer, &QTimer::timeout, this, &TForm_RaketaConfirm::TimerTick);
}

TForm_RaketaConfirm::~TForm_RaketaConfirm() = default;

void TForm_RaketaConfirm::Open(const QString& message, int numberInput, const QString& operatorName, bool operatorListVisible,
                               int rAutoConfirm, bool rAutoClose, int soundType, const QString& soundFile)
{
    // A visible dialog is being refreshed, so its running clock is closed before a new one
    // replaces it; a hidden dialog's clock was already closed and dropped by hideEvent.
    const bool shown = isVisible();
    if (m_clock && shown)
        m_clock->Close();
    m_timer->stop();
    m_clock = std::make_unique<ReceiptConfirmClock>(m_sound, soundType, soundFile);
    m_message->setText(message);
    // The number is zero-padded to three digits, e.g. 7 becomes "007".
    m_number->setText(QStringLiteral("%1").arg(numberInput, 3, 10, QChar(u'0')));
    // The name is filled only when the operator list is visible, and the clock is armed for
    // automatic confirming and closing only when that name is not empty; otherwise the operator
    // must press the button.
    if (operatorListVisible) {
        m_name->setText(operatorName);
        if (!operatorName.isEmpty())
            m_clock->Arm(rAutoConfirm, rAutoClose);
    }
    if (m_clock->Show())
        m_timer->start();
    // The caption comes from the clock and is refreshed on every tick, so it can show the
    // countdown.
    m_confirm->setText(m_clock->ButtonText());
    // The probe is asked through the lambda at showing time, so the dialog waits while another
    // modal window is active.
    platform::showWhenNoOtherModal(*this, [this] { return m_otherModal.Active(); });
}

// Builds the confirmation from the number and name fields. On a conversion error, shows it under
// the dialog's title and returns false. Without a send hook the text is built but goes nowhere,
// and the result is still true.
bool TForm_RaketaConfirm::SendConfirmation()
{
    QString error;
    const std::optional<QByteArray> text = ReceiptConfirmationText(m_number->text(), m_name->text(), error);
    if (!text) {
        m_ui.messageBox(windowTitle(), error, platform::MsgIcon::Error);
        return false;
    }
    if (m_send)
        m_send(*text);
    return true;
}

void TForm_RaketaConfirm::ConfirmClick()
{
    // A number that cannot go has been told; the dialog stays for the correction.
    if (SendConfirmation())
        close();
}

// Each tick advances the clock and refreshes the caption. Nothing more happens on Nothing. Any
// other result sends once, and only SendAndClose also closes the dialog. The close happens even
// when sending failed, because the send result is ignored.
void TForm_RaketaConfirm::TimerTick()
{
    if (!m_clock)
        return;
    const ReceiptConfirmClock::TickResult result = m_clock->Tick();
    m_confirm->setText(m_clock->ButtonText());
    if (result == ReceiptConfirmClock::TickResult::Nothing)
        return;
    // A number that cannot go has been told in its box.
    std::ignore = SendConfirmation();
    if (result == ReceiptConfirmClock::TickResult::SendAndClose)
        close();
}

// Shared by closeEvent and hideEvent. QWidget::close delivers a close event and then hides, so it
// runs twice; the second run finds no clock and only stops the stopped timer.
void TForm_RaketaConfirm::stop()
{
    m_timer->stop();
    if (m_clock) {
        m_clock->Close();
        m_clock.reset();
    }
}

void TForm_RaketaConfirm::closeEvent(QCloseEvent* event)
{
    stop();
    QDialog::closeEvent(event);
}

void TForm_RaketaConfirm::hideEvent(QHideEvent* event)
{
    stop();
    QDialog::hideEvent(event);
}

// The alert's counterpart of the confirmation dialog: the timer steps the sound object, which
// exists only while the dialog is shown.
TForm_Info::TForm_Info(SoundPlayer& sound, const OtherModalProbe& otherModal, TProtocol& journal,
                       std::chrono::milliseconds second, QWidget* parent)
    : QDialog(parent)
    , m_sound(sound)
    , m_otherModal(otherModal)
    , m_journal(journal)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("Form_Info"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_timer->setInterval(second);
    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("Button_Close"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Прием категорийной телеграммы, обеспечьте прием")));
    layout->addLayout(buttonRow({close}));
    connect(close, &QPushButton::clicked, this, &TForm_Info::CloseAlert);
    // Guards a tick that arrives when no alert exists, e.g. before ShowAlert or after hideEvent
    // dropped it.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_alert)
            m_alert->Tick();
    });
}

TForm_Info::~TForm_Info() = default;

void TForm_Info::ShowAlert(int soundType, const QString& soundFile)
{
    // A second category telegram while the alert is up neither restarts the sound nor creates
    // another alert; m_alert becomes null again only in hideEvent.
    if (m_alert)
        return; // already shown
    m_alert = std::make_unique<CategoryAlertSound>(m_sound, m_journal, soundType, soundFile);
    if (m_alert->Show())
        m_timer->start();
    platform::showWhenNoOtherModal(*this, [this] { return m_otherModal.Active(); });
}

// Hides rather than closes; all cleanup happens in hideEvent, which also covers any other way the
// dialog is hidden.
void TForm_Info::CloseAlert()
{
    hide();
}

void TForm_Info::hideEvent(QHideEvent* event)
{
    // The timer is stopped before the alert is closed, so no tick reaches an alert being torn
    // down.
    m_timer->stop();
    if (m_alert) {
        m_alert->Close();
        m_alert.reset();
    }
    QDialog::hideEvent(event);
}

TForm_Message::TForm_Message(TProtocol& journal, const OtherModalProbe& otherModal, QWidget* parent)
    : QDialog(parent)
    , m_journal(journal)
    , m_otherModal(otherModal)
    , m_label(new QLabel)
{
    setObjectName(QStringLiteral("Form_Message"));
    setWindowTitle(kCaption + QStringLiteral(" [Message]"));
    m_label->setObjectName(QStringLiteral("Label"));
    m_label->setWordWrap(true);
    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("Button_Close"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label, 1);
    layout->addLayout(buttonRow({close}));
    connect(close, &QPushButton::clicked, this, &TForm_Message::CloseClick);
}

void TForm_Message::ShowMessageText(const QString& text)
{
    // The label keeps the text, so CloseClick can write the same text to the journal.
    m_label->setText(text);
    // The journal gets the issued line at once, even if showing waits for another modal window.
    m_journal.AddText(QStringLiteral("ВЫДАНО СООБЩЕНИЕ: ") + text, kJournalInfo);
    platform::showWhenNoOtherModal(*this, [this] { return m_otherModal.Active(); });
}

void TForm_Message::CloseClick()
{
    // Only the "Закрыть" button writes this reset line; closing the window by other means writes
    // none.
    m_journal.AddText(QStringLiteral("СБРОШЕНО СООБЩЕНИЕ: ") + m_label->text(), kJournalInfo);
    close();
}

TForm_Forward::TForm_Forward(QWidget* parent)
    : QDialog(parent)
    , m_category(new QComboBox)
    , m_net(new QLineEdit)
    , m_index(new QLineEdit)
    , m_memo(new QPlainTextEdit)
    , m_forward(new QPushButton(QStringLiteral("Переслать")))
{
    setObjectName(QStringLiteral("Form_Forward"));
    setWindowTitle(QStringLiteral("Переслать"));
    m_category->setObjectName(QStringLiteral("TntComboBox_Editor_Category"));
    m_net->setObjectName(QStringLiteral("MaskEdit_Net"));
    // Two digits, both required; the net starts as "01".
    m_net->setInputMask(QStringLiteral("00;_"));
    m_net->setText(QStringLiteral("01"));
    m_index->setObjectName(QStringLiteral("MaskEdit_Editor_Index"));
    // Three required digits and three optional ones; UpdateEnabling still demands six through
    // IndexHasSixDigits.
    m_index->setInputMask(QStringLiteral("000999;_"));
    m_memo->setObjectName(QStringLiteral("TntMemo"));
    m_memo->setReadOnly(true);
    m_forward->setObjectName(QStringLiteral("Button_Forward"));
    auto* cancel = new QPushButton(QStringLiteral("Отменить"));
    cancel->setObjectName(QStringLiteral("Button_Cancel"));
    auto* head = new QHBoxLayout;
    head->addWidget(m_category);
    head->addWidget(m_net);
    head->addWidget(m_index);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_memo, 1);
    layout->addLayout(buttonRow({m_forward, cancel}));
    connect(m_forward, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The button's state is rechecked on every change to the category, the index or the text.
    connect(m_category, &QComboBox::currentIndexChanged, this, &TForm_Forward::UpdateEnabling);
    connect(m_index, &QLineEdit::textChanged, this, &TForm_Forward::UpdateEnabling);
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TForm_Forward::UpdateEnabling);
}

void TForm_Forward::UpdateEnabling()
{
    // Forwarding needs a non-empty text, a six-digit index and a chosen category; the net is not
    // checked.
    m_forward->setEnabled(!m_memo->toPlainText().isEmpty() && IndexHasSixDigits(m_index->text())
                          && m_category->currentIndex() >= 0);
}

std::optional<ForwardTarget> TForm_Forward::Ask(const QStringList& categories, const QString& memoText)
{
    // The categories are refilled on each call. A non-empty list selects its first entry; an empty
    // one leaves index -1, so the button stays disabled.
    m_category->clear();
    m_category->addItems(categories);
    m_memo->setPlainText(memoText);
    UpdateEnabling();
    // With a display the dialog runs modally, and anything but acceptance gives nothing. Without a
    // display nothing is shown, and the prepared values are returned when the button would be
    // enabled. For example, categories {"A"}, a non-empty text and the index "123456" give {"A",
    // "01", "123456"}.
    if (interactiveUi() ? exec() != QDialog::Accepted : !m_forward->isEnabled())
        return std::nullopt;
    return ForwardTarget{m_category->currentText(), m_net->text(), m_index->text()};
}

} // namespace vorlink
