/*
 * Shows a message, with an optional recommendation, in a small window that does not block, stays
 * on top and is sized to its text. layOut measures the labels and takes the panel heights and
 * label positions from MsgFormLayout. It stacks the message, the recommendation and a fixed-height
 * button panel, all as wide as the caption needs. resizeEvent keeps the close button placed in its
 * panel. ShowMsg either sends the text to the UI service or creates the window and shows it
 * without waiting. When a modal window is active, ShowMsg then moves the message window beside it
 * with PlaceBeside.
 */
#include "workstation/core/forms/widgets/tmsgform.h"

#include "platform/uiservice.h"
#include "platform/widgets/programwindows.h"
#include "platform/widgets/windowtitle.h"
#include "workstation/core/forms/msgformlayout.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace workstation {

namespace {

// Height of the button panel, used both for its slot in the stack and to centre the button
// vertically in it.
constexpr int kButtonPanelHeight = 41;

} // namespace

TMsgForm::TMsgForm(FormServices& forms, const QString& message, const QString& caption, const QString& recommendation,
                   QWidget* owner)
    : QDialog(owner)
    , TBaseForm(this, forms)
    , m_messagePanel(new QFrame(this))
    , m_messageLabel(new QLabel(message, m_messagePanel))
    , m_recommendationPanel(new QFrame(this))
    , m_recommendationLabel(new QLabel(recommendation, m_recommendationPanel))
    , m_buttonPanel(new QFrame(this))
    , m_closeButton(new QPushButton(QStringLiteral("Закрыть"), m_buttonPanel))
{
    setObjectName(QStringLiteral("TMsgForm"));
    m_messagePanel->setObjectName(QStringLiteral("P_Message"));
    m_recommendationPanel->setObjectName(QStringLiteral("P_Recommendations"));
    // Deleted once closed, so ShowMsg can create it with new and keep no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(caption);
    // Shown only for a non-empty recommendation; layOut makes the same test on the label's text.
    m_recommendationPanel->setVisible(!recommendation.isEmpty());
    m_buttonPanel->setFixedHeight(kButtonPanelHeight);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    layOut();
    platform::centreOver(*this, owner ? owner->window() : platform::ownerWindow());
}

void TMsgForm::layOut()
{
    m_messageLabel->adjustSize();
    m_recommendationLabel->adjustSize();
    m_closeButton->adjustSize();
    const bool withRecommendation = !m_recommendationLabel->text().isEmpty();
    const MsgFormLayout l = MsgFormLayout::compute(
        m_messageLabel->size(), withRecommendation ? std::optional<QSize>(m_recommendationLabel->size()) : std::nullopt,
        m_closeButton->width(), kButtonPanelHeight);
    // Never narrower than the caption, which the desktop would cut.
    const int width = std::max(l.clientSize.width(), platform::titleRoom(*this));
    m_messagePanel->setGeometry(0, 0, width, l.messagePanelHeight);
    m_messageLabel->move(l.messageLabelPos);
    int top = l.messagePanelHeight;
    if (l.recommendationVisible) {
        m_recommendationPanel->setGeometry(0, top, width, l.recommendationPanelHeight);
        m_recommendationLabel->move(l.recommendationLabelPos);
        top += l.recommendationPanelHeight;
    }
    m_buttonPanel->setGeometry(0, top, width, kButtonPanelHeight);
    // The window is fixed to the computed size, so the user cannot resize it and pull the panels
    // out of place.
    setFixedSize(width, l.clientSize.height());
}

void TMsgForm::PlaceBeside(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    // The frame the desktop adds once it takes the window is not known yet.
    constexpr int kFrameAllowance = 12;
    const QRect area = screen->availableGeometry();
    const QRect beside = window.frameGeometry();
    const QSize size = frameGeometry().size() + QSize(kFrameAllowance, kFrameAllowance);
    // Example: in a 1920×1040 work area starting at 0,0, with a padded size of 412×212, top is
    // clamped to 0..828. A modal window whose top is at 900 gives 828, so the message never runs
    // past the bottom edge.
    const int top = std::clamp(beside.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    const int left = std::clamp(beside.left(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    // Sides are tried in this order: right, left, above, below. Each test uses the padded size, so
    // the frame the desktop adds still fits.
    if (beside.right() + size.width() <= area.right())
        move(beside.right() + 1, top);
    else if (beside.left() - size.width() >= area.left())
        move(beside.left() - size.width(), top);
    else if (beside.top() - size.height() >= area.top())
        move(left, beside.top() - size.height());
    else if (beside.bottom() + size.height() <= area.bottom())
        move(left, beside.bottom() + 1);
    // Without room on any side it stays where it is, over the window's middle.
}

void TMsgForm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // The keys go back to the modal window it was read beside, not to nowhere.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        modal->activateWindow();
}

void TMsgForm::showEvent(QShowEvent* event)
{
    // Laid out again when shown, so label text or a font changed after construction is measured
    // anew.
    layOut();
    QDialog::showEvent(event);
}

void TMsgForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_buttonPanel->setFixedWidth(width());
    // Centred vertically in the fixed panel height; buttonLeft gives the horizontal place for the
    // current width.
    m_closeButton->move(MsgFormLayout::buttonLeft(width(), m_closeButton->width()),
                        (kButtonPanelHeight - m_closeButton->height()) / 2);
}

void ShowMsg(FormServices& forms, const QString& message, const QString& caption, const QString& recommendation, bool dialogs)
{
    if (!dialogs) {
        // Without dialogs, the message and recommendation are joined by a blank line into one text
        // for the UI service.
        forms.ui.showMessage(caption, recommendation.isEmpty() ? message : message + QStringLiteral("\n\n") + recommendation);
        return;
    }
    // Over a modal window (the payment window, say) it must not be blocked by
    // it, nor cover its fields.
    QWidget* modal = QApplication::activeModalWidget();
    auto* form = new TMsgForm(forms, message, caption, recommendation); // frees itself when closed
    platform::showNonModal(*form);
    if (modal)
        form->PlaceBeside(*modal);
}

} // namespace workstation
