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

void TMyToolButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    // Paint over the face, inside the button's edge, and write the caption again on it.
    static const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    QPainter painter(this);
    const QRect face = rect().adjusted(edge, edge, -edge, -edge);
    painter.fillRect(face, QColor::fromRgb(m_colors.background));
    painter.setPen(QColor::fromRgb(m_colors.text));
    painter.drawText(face, Qt::AlignCenter, text());
}

} // namespace workstation
