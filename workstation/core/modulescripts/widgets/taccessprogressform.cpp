/*
 * Shows the progress window of a wait and routes the user's cancel requests to that wait. Only
 * after End can the dialog actually close. AccessProgressWidgets creates these windows over the
 * active window and shows messages through ShowMsg.
 */
#include "workstation/core/modulescripts/widgets/taccessprogressform.h"

#include "workstation/core/forms/widgets/tmsgform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace workstation {

namespace {
constexpr int kBarWidth = 300;
}

TAccessProgressForm::TAccessProgressForm(AccessProgressWait& wait, const QString& caption, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_wait(wait)
    , m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("AccessProgressForm"));
    setWindowTitle(caption);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(kBarWidth);
    auto* cancel = new QPushButton(QStringLiteral("Отменить"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // The button aborts the wait rather than closing the window; the wait ends it through End.
    connect(cancel, &QPushButton::clicked, this, [this] { m_wait.Abort(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    adjustSize();
}

void TAccessProgressForm::SetProgress(std::int64_t position, std::int64_t maximum)
{
    // The bar holds int; a longer wait is shown scaled.
    const std::int64_t limit = std::numeric_limits<int>::max();
    // Example: a maximum of 5,000,000,000 gives a scale of 5,000,000,000 / 2,147,483,647 + 1 = 3.
    // The range becomes 1,666,666,666, and the position is divided the same way.
    const std::int64_t scale = maximum > limit ? maximum / limit + 1 : 1;
    m_bar->setRange(0, static_cast<int>(maximum / scale));
    m_bar->setValue(static_cast<int>(position / scale));
}

void TAccessProgressForm::RunModal()
{
    // If End came first, the modal loop never starts.
    if (m_ended)
        return;
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    exec();
}

void TAccessProgressForm::End()
{
    // Once this is set, reject and closeEvent no longer divert to the wait.
    m_ended = true;
    if (isVisible())
        QDialog::done(QDialog::Rejected);
}

void TAccessProgressForm::reject()
{
    // Before End, Esc aborts the wait instead of closing the dialog.
    if (m_ended)
        QDialog::reject();
    else
        m_wait.Abort(); // Esc
}

void TAccessProgressForm::closeEvent(QCloseEvent* event)
{
    if (m_ended) {
        QDialog::closeEvent(event);
        return;
    }
    // The close box does not close the window; the wait decides through CloseBox.
    event->ignore();
    m_wait.CloseBox();
}

std::unique_ptr<AccessProgressView> AccessProgressWidgets::CreateView(AccessProgressWait& wait, const QString& caption)
{
    // The owner may be null when no window is active, and RunModal then skips centring.
    return std::make_unique<TAccessProgressForm>(wait, caption, QApplication::activeWindow());
}

void AccessProgressWidgets::ShowMessage(const QString& text)
{
    ShowMsg(m_forms, text, m_title, QString(), m_dialogs);
}

} // namespace workstation
