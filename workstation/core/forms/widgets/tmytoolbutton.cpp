#include "workstation/core/forms/widgets/tmytoolbutton.h"

#include <QPainter>
#include <QStyle>

namespace workstation {

TMyToolButton::TMyToolButton(QWidget* parent)
    : QToolButton(parent)
{
}

void TMyToolButton::SetStatus(int status)
{
    m_status = status;
    m_colors = ModuleButtonColorsFor(status);
    update();
}

namespace {

constexpr int kCaptionPadding = 3; // between the caption and the face's edge, each side

int edgeWidth(const QStyle* style)
{
    return style->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

} // namespace

int TMyToolButton::WidthFor(int leastWidth) const
{
    const int needed = fontMetrics().horizontalAdvance(text()) + 2 * (edgeWidth(style()) + kCaptionPadding);
    return qMax(leastWidth, needed);
}

void TMyToolButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    // Paint over the face, inside the button's edge, and write the caption again on it.
    const int edge = edgeWidth(style());
    QPainter painter(this);
    const QRect face = rect().adjusted(edge, edge, -edge, -edge);
    painter.fillRect(face, QColor::fromRgb(m_colors.background));
    painter.setPen(QColor::fromRgb(m_colors.text));
    painter.drawText(face, Qt::AlignCenter, text());
}

} // namespace workstation
