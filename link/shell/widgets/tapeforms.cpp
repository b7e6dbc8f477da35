/*
 * Dialogs for the tape perforator: reading a tape into text, punching a text, and choosing between
 * the two. Reading is modal: Run calls Prepare, which clears the text and holds the port, then
 * exec; the thread's reports arrive through UpdatePortState, AppendReadText and OnTapeEnd, and
 * done stops any reading and releases the port however the dialog closes. In the reading dialog a
 * disabled Start button is what marks a reading in progress. Punching is non-modal: ShowOem or
 * ShowWide holds the port and shows the text, Start hands the bytes to the thread, UpdateProgress
 * polls the thread's send buffer until it is empty, and hiding releases the port. Starts and stops
 * are written to the journal.
 */
#include "link/shell/widgets/tapeforms.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/linetext.h"
#include "link/core/ports/perforatorthread.h"
#include "link/shell/widgets/smallforms.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlink {
namespace {

// Characters punched by "Прогон 10>", against one for "Прогон >".
constexpr int kFeedTen = 10;
// Tape leader: register codes, which punch no character.
constexpr char kLeaderCharacter = '|';

// Made without a parent; the button is reparented when its row is laid out on the dialog.
QPushButton* tapeButton(const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TForm_PerforatorIn::TForm_PerforatorIn(PerforatorThread& perforator, TProtocol& journal, QWidget* parent)
    : QDialog(parent)
    , m_perforator(perforator)
    , m_journal(journal)
    , m_memo(new QPlainTextEdit)
    , m_start(tapeButton(QStringLiteral("Старт"), "Button_Start"))
    , m_stop(tapeButton(QStringLiteral("Стоп"), "Button_Stop"))
    , m_deleteFirst(tapeButton(QStringLiteral(">>>"), "Button_DeleteFirst"))
    , m_deleteEnd(tapeButton(QStringLiteral("<<<"), "Button_DeleteEnd"))
    , m_accept(tapeButton(QStringLiteral("Принять"), "Button_Accept"))
{
    setObjectName(QStringLiteral("Form_PerforatorIn"));
    setWindowTitle(QStringLiteral("Ввод с перфоленты"));
    m_memo->setObjectName(QStringLiteral("Memo"));
    m_memo->setReadOnly(true);
    // Trimming is offered only once text has been read.
    m_deleteFirst->setEnabled(false);
    m_deleteEnd->setEnabled(false);
    auto* close = tapeButton(QStringLiteral("Закрыть"), "Button_Close");
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {m_start, m_stop, m_deleteFirst, m_deleteEnd, m_accept, close})
        row->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo, 1);
    layout->addLayout(row);
    connect(m_start, &QPushButton::clicked, this, &TForm_PerforatorIn::StartClick);
    connect(m_stop, &QPushButton::clicked, this, &TForm_PerforatorIn::StopClick);
    connect(m_deleteFirst, &QPushButton::clicked, this, &TForm_PerforatorIn::DeleteFirstClick);
    connect(m_deleteEnd, &QPushButton::clicked, this, &TForm_PerforatorIn::DeleteEndClick);
    // Both Accept and Close reach done, so the port is released on either path.
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_PerforatorIn::Prepare()
{
    m_readText.clear();
    m_memo->clear();
    // With the port down Start stays disabled until UpdatePortState sees it active.
    m_start->setEnabled(m_perforator.IsActive());
    m_stop->setEnabled(false);
    m_accept->setEnabled(false);
    m_deleteFirst->setEnabled(false);
    m_deleteEnd->setEnabled(false);
    // Held for the whole dialog; done releases it.
    m_perforator.HoldPort();
}

std::optional<QByteArray> TForm_PerforatorIn::Run()
{
    Prepare();
    // Without a display nobody could start the reading: it closes at once.
    if (!interactiveUi()) {
        // Goes through done, so the port held by Prepare is released even though the dialog never
        // showed.
        done(QDialog::Rejected);
        return std::nullopt;
    }
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_readText;
}

void TForm_PerforatorIn::RefreshButtons()
{
    // Trimming and accepting are allowed only when no reading runs (Start enabled) and there is
    // text; for example, chopping the last byte of a one-byte text disables all three.
    const bool trim = m_start->isEnabled() && !m_readText.isEmpty();
    m_deleteFirst->setEnabled(trim);
    m_deleteEnd->setEnabled(trim);
    m_accept->setEnabled(trim);
    // The memo is always rebuilt from the bytes, so the display follows every trim.
    m_memo->setPlainText(OemToWide(m_readText, true));
}

void TForm_PerforatorIn::StartClick()
{
    // Disabling Start first marks the reading as running, so RefreshButtons turns off trimming and
    // accept while it runs.
    m_start->setEnabled(false);
    RefreshButtons();
    m_journal.AddText(QStringLiteral("ПЛ ВВОД"), kJournalInfo);
    // Stop stays disabled until the first data arrives in AppendReadText.
    m_perforator.StartReading();
}

// Shared end of a reading for the Stop button and the tape end: Start comes back, and with it
// RefreshButtons offers trimming on non-empty text.
void TForm_PerforatorIn::stopped()
{
    m_accept->setEnabled(!m_readText.isEmpty());
    m_start->setEnabled(true);
    m_stop->setEnabled(false);
    RefreshButtons();
}

void TForm_PerforatorIn::StopClick()
{
    m_perforator.StopReading();
    m_journal.AddText(QStringLiteral("ПЛ СТОП"), kJournalInfo);
    stopped();
}

void TForm_PerforatorIn::OnTapeEnd()
{
    m_journal.AddText(QStringLiteral("ПЛ СТОП (КОНЕЦ ЛЕНТЫ)"), kJournalInfo);
    stopped();
}

void TForm_PerforatorIn::UpdatePortState()
{
    // Only enables, never disables, and only while nothing has been read, so a port coming up does
    // not offer a new reading over text already taken.
    if (m_readText.isEmpty() && m_perforator.IsActive())
        m_start->setEnabled(true);
}

void TForm_PerforatorIn::AppendReadText(const QByteArray& text)
{
    // The first chunk of data is what makes Stop available.
    m_stop->setEnabled(true);
    m_readText += text;
    m_memo->setPlainText(OemToWide(m_readText, true));
}

void TForm_PerforatorIn::DeleteFirstClick()
{
    // Removes one byte from the front; on an empty text this does nothing.
    m_readText.remove(0, 1);
    RefreshButtons();
}

void TForm_PerforatorIn::DeleteEndClick()
{
    // Removes one byte from the end; on an empty text this does nothing.
    m_readText.chop(1);
    RefreshButtons();
}

void TForm_PerforatorIn::done(int result)
{
    // Closed while reading: the reading stops with the dialog.
    if (!m_start->isEnabled()) {
        m_perforator.StopReading();
        m_journal.AddText(QStringLiteral("ПЛ СТОП"), kJournalInfo);
        // Start is enabled again, so a later Prepare and done see no reading in progress.
        m_start->setEnabled(true);
    }
    m_perforator.ReleasePortWhenIdle();
    QDialog::done(result);
}

TForm_PerforatorOut::TForm_PerforatorOut(PerforatorThread& perforator, TProtocol& journal, QWidget* parent)
    : QDialog(parent)
    , m_perforator(perforator)
    , m_journal(journal)
    , m_memo(new QPlainTextEdit)
    , m_progress(new QProgressBar)
    , m_start(tapeButton(QStringLiteral("Старт"), "Button_Start"))
    , m_stop(tapeButton(QStringLiteral("Стоп"), "Button_Stop"))
    , m_feed(tapeButton(QStringLiteral("Прогон >"), "Button_Feed"))
    , m_feed10(tapeButton(QStringLiteral("Прогон 10>"), "Button_Feed10"))
{
    setObjectName(QStringLiteral("Form_PerforatorOut"));
    setWindowTitle(QStringLiteral("Вывод на перфоленту"));
    // Stays on top and non-modal, so the operator can keep working while the tape is punched.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    m_memo->setObjectName(QStringLiteral("Memo"));
    m_memo->setReadOnly(true);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    auto* close = tapeButton(QStringLiteral("Закрыть"), "Button_Close");
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {m_start, m_stop, m_feed, m_feed10, close})
        row->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo, 1);
    layout->addWidget(m_progress);
    layout->addLayout(row);
    connect(m_start, &QPushButton::clicked, this, &TForm_PerforatorOut::StartClick);
    connect(m_stop, &QPushButton::clicked, this, &TForm_PerforatorOut::StopClick);
    // Feeds punch leader directly through the thread and are not counted by the progress bar.
    connect(m_feed, &QPushButton::clicked, this, [this] { FeedClick(1); });
    connect(m_feed10, &QPushButton::clicked, this, [this] { FeedClick(kFeedTen); });
    connect(close, &QPushButton::clicked, this, &TForm_PerforatorOut::CloseClick);
}

void TForm_PerforatorOut::ShowOem(const QByteArray& text)
{
    // The bytes are punched as given, while the memo shows them with shift markers stripped.
    open(text, OemToWide(StripShiftMarkers(text), false));
}

void TForm_PerforatorOut::ShowWide(const QString& text)
{
    // The text is converted to bytes for punching, while the memo shows the original text.
    open(WideToOem(text, false), text);
}

void TForm_PerforatorOut::open(const QByteArray& text, const QString& shown)
{
    m_punchText = text;
    m_running = false;
    // The port is held once per showing; a second open while visible does not hold it again, and
    // hideEvent releases it.
    if (!m_holding) {
        m_perforator.HoldPort();
        m_holding = true;
    }
    show();
    raise();
    m_memo->setPlainText(shown);
    // The bar's range is the text plus the leader allowance; a 200-byte text gives 250.
    m_progress->setMaximum(int(m_punchText.size()) + kLeaderProgress);
    m_progress->setValue(0);
    const bool active = m_perforator.IsActive();
    m_start->setEnabled(active);
    m_feed->setEnabled(active);
    m_feed10->setEnabled(active);
    m_stop->setEnabled(false);
}

void TForm_PerforatorOut::enableFeeds()
{
    const bool active = m_perforator.IsActive();
    m_feed->setEnabled(active);
    m_feed10->setEnabled(active);
}

void TForm_PerforatorOut::StartClick()
{
    m_start->setEnabled(false);
    m_feed->setEnabled(false);
    m_feed10->setEnabled(false);
    m_stop->setEnabled(true);
    // Running is set after the send, so UpdateProgress polls only once the bytes are handed over.
    m_journal.AddText(QStringLiteral("ВЫВОД ПЛ "), kJournalInfo);
    m_perforator.Send(m_punchText);
    m_running = true;
}

void TForm_PerforatorOut::UpdateProgress()
{
    if (!m_running)
        return;
    const qsizetype waiting = m_perforator.SendBufferLength();
    if (waiting > 0) {
        // The bar shows the maximum less what still waits; with 250 as maximum and 30 bytes
        // waiting, it shows 220.
        m_progress->setValue(m_progress->maximum() - int(waiting));
        return;
    }
    // An empty buffer ends the run: the bar is full, feeds come back and Stop goes off; Start
    // returns through UpdatePortState.
    m_progress->setValue(m_progress->maximum());
    enableFeeds();
    m_stop->setEnabled(false);
    m_running = false;
}

void TForm_PerforatorOut::UpdatePortState()
{
    // A port coming up during a run leaves the buttons alone.
    if (!m_running && m_perforator.IsActive()) {
        m_start->setEnabled(true);
        enableFeeds();
    }
}

void TForm_PerforatorOut::StopClick()
{
    m_running = false;
    // Discards the bytes still queued in the thread; Start comes back through UpdatePortState.
    m_perforator.ClearSendBuffer();
    enableFeeds();
    m_stop->setEnabled(false);
}

void TForm_PerforatorOut::FeedClick(int characters)
{
    m_perforator.Send(QByteArray(characters, kLeaderCharacter));
}

void TForm_PerforatorOut::CloseClick()
{
    // Queued bytes are discarded before closing, so nothing more is punched after the window is
    // gone.
    m_perforator.ClearSendBuffer();
    close();
}

void TForm_PerforatorOut::hideEvent(QHideEvent* event)
{
    // The flag makes the release happen once per hold, however the window was hidden.
    if (m_holding) {
        m_perforator.ReleasePortWhenIdle();
        m_holding = false;
    }
    QDialog::hideEvent(event);
}

TForm_PerforatorUseSelect::TForm_PerforatorUseSelect(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_PerforatorUseSelect"));
    setWindowTitle(QStringLiteral("Перфоратор"));
    auto* read = new QPushButton(QStringLiteral("Прочитать c ленты"));
    auto* punch = new QPushButton(QStringLiteral("Вывести на ленту"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    auto* layout = new QHBoxLayout(this);
    for (QPushButton* b : {read, punch, cancel})
        layout->addWidget(b);
    // Each choice sets the flag before accepting, so Ask reads it after exec returns.
    connect(read, &QPushButton::clicked, this, [this] {
        m_readChosen = true;
        accept();
    });
    connect(punch, &QPushButton::clicked, this, [this] {
        m_readChosen = false;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<TForm_PerforatorUseSelect::Choice> TForm_PerforatorUseSelect::Ask()
{
    // Reset on each call, so without a display, when exec is skipped by short-circuit, reading is
    // chosen.
    m_readChosen = true;
    if (interactiveUi() && exec() != QDialog::Accepted)
        return std::nullopt;
    return m_readChosen ? Choice::Read : Choice::Punch;
}

} // namespace vorlink
