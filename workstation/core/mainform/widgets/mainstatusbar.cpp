/*
 * Paints the main window's status bar as a row of panels built from two vectors, one of texts and
 * one of widths, the first sized kPanelCount and the second starting at the design widths. Setting
 * a text can widen a fixed panel, and both that and a resize pass the widths through
 * ResizedWidths, which hands the remainder to the status text panel. The MySQL panel is drawn as a
 * green or red block by the connection flag. A left click gives the text of the panel under the
 * cursor to onPanelClick.
 */
#include "workstation/core/mainform/widgets/mainstatusbar.h"

#include "workstation/core/mainform/statusbarrules.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace workstation {

namespace {
const QString kMySqlText = QStringLiteral("MySQL");
constexpr int kTextMargin = 3; // between a left-aligned text and its panel's edges
} // namespace

MainStatusBar::MainStatusBar(QWidget* parent)
    : QWidget(parent)
    , m_texts(statusbar::kPanelCount)
    , m_widths(statusbar::kDesignWidths)
{
    setObjectName(QStringLiteral("StatusBar"));
    m_texts[statusbar::kMySqlPanel] = kMySqlText;
}

void MainStatusBar::SetPanelText(int panel, const QString& text)
{
    // Out-of-range panels are ignored without any change or repaint.
    if (panel < 0 || panel >= int(m_texts.size()))
        return;
    m_texts[size_t(panel)] = text;
    // A panel of fixed width widens to its whole text (an operator's long name); the
    // status text panel takes what is left.
    if (panel != statusbar::kStatusTextPanel && statusbar::kDesignWidths[size_t(panel)] > 0) {
        const int needed = fontMetrics().horizontalAdvance(text) + 2 * kTextMargin;
        m_widths[size_t(panel)] = qMax(statusbar::kDesignWidths[size_t(panel)], needed);
        m_widths = statusbar::ResizedWidths(m_widths, width());
    }
    // repaint() paints at once, unlike the queued update() in SetConnected, so the new text is
    // drawn without waiting for the event loop.
    repaint();
}

QString MainStatusBar::PanelText(int panel) const
{
    return panel >= 0 && panel < int(m_texts.size()) ? m_texts[size_t(panel)] : QString();
}

int MainStatusBar::TextRoom(int panel) const
{
    if (panel < 0 || panel >= int(m_widths.size()))
        return 0;
    const int width = m_widths[size_t(panel)];
    // The MySQL text is centred with no margin, so its room is the whole width; other panels lose
    // 3 px on each side, e.g. 120 gives 114, and never go below 0.
    return panel == statusbar::kMySqlPanel ? width : qMax(0, width - 2 * kTextMargin);
}

void MainStatusBar::SetConnected(bool connected)
{
    m_connected = connected;
    update();
}

void MainStatusBar::resizeEvent(QResizeEvent* event)
{
    // Starts from the current widths, so fixed panels widened by a long text stay widened at the
    // new size.
    m_widths = statusbar::ResizedWidths(m_widths, event->size().width());
    QWidget::resizeEvent(event);
}

void MainStatusBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onPanelClick)
        onPanelClick(PanelText(statusbar::PanelAt(int(event->position().x()), m_widths)));
    QWidget::mousePressEvent(event);
}

void MainStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    int left = 0;
    // Each panel starts where the previous one ended; a zero-width panel, such as panel 0 at its
    // design width, still advances the position and is then skipped.
    for (size_t i = 0; i < m_widths.size(); ++i) {
        const QRect r(left, 0, m_widths[i], height());
        left += m_widths[i];
        if (r.width() <= 0)
            continue;
        if (int(i) == statusbar::kMySqlPanel) {
            painter.fillRect(r, m_connected ? Qt::green : Qt::red);
            painter.setPen(m_connected ? Qt::white : Qt::black);
            painter.drawText(r, Qt::AlignCenter, m_texts[i]);
            continue;
        }
        painter.setPen(palette().color(QPalette::Mid));
        // Shrinking by one pixel keeps the 1 px outline inside r, since a drawn rectangle's
        // outline covers one pixel more than its width and height.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r.adjusted(kTextMargin, 0, -kTextMargin, 0), Qt::AlignVCenter | Qt::AlignLeft, m_texts[i]);
    }
}

} // namespace workstation
