/*
 * Shows a progress bar while waiting for the cash module; a ProgressTicker moves it forward on a
 * repeating timer. Each tick stops the timer, moves the bar, lets pending events run, and restarts
 * the timer unless the window was finished meanwhile. When the ticker no longer continues, the
 * exchange is told of the timeout, the window closes, and a box says so. FinishExchange ends the
 * window through a posted event. Each way out passes through done, which clears the open flag.
 */
#include "workstation/core/forms/widgets/tprogressform.h"

#include "platform/uiservice.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace workstation {

namespace {

// The exchange's close request, queued like the window message it stands for so that it
// also ends a modal loop that has not started yet.
const QEvent::Type kFinishExchangeEvent = QEvent::Type(QEvent::User + 1);

} // namespace

TProgressForm::TProgressForm(platform::UiService& ui, QWidget* owner)
    : QDialog(owner, Qt::Tool)
    , m_ui(ui)
    , m_bar(new QProgressBar(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("ProgressForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_bar->setRange(0, ProgressTicker::kDesignMaximum);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    auto* cancel = new QPushButton(QStringLiteral("Закрыть"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_timer->setInterval(ProgressTicker::kTickMs);
    connect(m_timer, &QTimer::timeout, this, &TProgressForm::OnTimer);
    m_timer->start();
}

TProgressForm::~TProgressForm() = default;

void TProgressForm::showEvent(QShowEvent* event)
{
    // The maximum is read from the ticker at show time, since the tick limit is set after
    // construction.
    m_bar->setMaximum(m_ticker.limit());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

void TProgressForm::OnTimer()
{
    // Stopped before processEvents, so the timer cannot enter OnTimer again while those events
    // run.
    m_timer->stop();
    const ProgressTicker::Step step = m_ticker.tick();
    m_bar->setValue(m_ticker.position());
    if (step == ProgressTicker::Step::Continue) {
        // Answers of the cash module arrive as events; they may close the window here.
        QCoreApplication::processEvents();
        if (!m_finished)
            m_timer->start();
        return;
    }
    if (m_exchange)
        m_exchange->SetTimedOut();
    // done runs first, so IsOpen is already false while the timeout box is up.
    done(QDialog::Rejected);
    m_ui.messageBox(kProgressTimeoutCaption, kProgressTimeoutText, platform::MsgIcon::None, platform::MsgOk);
}

void TProgressForm::FinishExchange()
{
    m_finished = true;
    m_timer->stop();
    QCoreApplication::postEvent(this, new QEvent(kFinishExchangeEvent));
}

void TProgressForm::customEvent(QEvent* event)
{
    if (event->type() == kFinishExchangeEvent) {
        m_timer->stop();
        done(QDialog::Rejected);
        return;
    }
    QDialog::customEvent(event);
}

void TProgressForm::done(int result)
{
    m_finished = true;
    m_timer->stop();
    m_open = false;
    QDialog::done(result);
}

} // namespace workstation
