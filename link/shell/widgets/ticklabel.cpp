#include "link/shell/widgets/ticklabel.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>

namespace vorlink {

TickLabel::TickLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    watchParent();
}

void TickLabel::watchParent()
{
    if (m_watchedParent == parentWidget())
        return;
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = parentWidget();
    if (m_watchedParent)
        m_watchedParent->installEventFilter(this);
}

bool TickLabel::changesTheBackground(QEvent::Type type)
{
    switch (type) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::Hide:
        return true;
    default:
        return false;
    }
}

void TickLabel::setTickText(const QString& text)
{
    if (this->text() == text)
        return;
    setText(text);
    const QSize fixed = minimumSize();
    if (maximumSize() == fixed && textWidth(text) <= contentsRect().width())
        return;
    setFixedSize(sizeHint().expandedTo(fixed));
}

int TickLabel::textWidth(const QString& text)
{
    const QFontMetrics metrics = fontMetrics();
    if (!m_digitsChecked || font() != m_digitFont) {
        m_digitsChecked = true;
        m_digitFont = font();
        m_measuredShape.clear();
        const int zero = metrics.horizontalAdvance(QStringLiteral("00"));
        m_evenDigits = true;
        for (char16_t digit = u'1'; digit <= u'9' && m_evenDigits; ++digit)
            m_evenDigits = metrics.horizontalAdvance(QString(2, QChar(digit))) == zero;
    }
    if (!m_evenDigits)
        return metrics.horizontalAdvance(text);
    QString shape = text;
    for (QChar& c : shape) {
        if (c.isDigit())
            c = u'0';
    }
    if (shape != m_measuredShape) {
        m_measuredShape = shape;
        m_measuredWidth = metrics.horizontalAdvance(shape);
    }
    return m_measuredWidth;
}

void TickLabel::dropBackground()
{
    if (m_background.isNull())
        return;
    m_background = QImage();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

bool TickLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        watchParent();
    if (changesTheBackground(event->type()))
        dropBackground();
    return QLabel::event(event);
}

bool TickLabel::eventFilter(QObject* watched, QEvent* event)
{
    // The group box's frame is drawn to its size, and it may move over another background.
    if (watched == m_watchedParent && changesTheBackground(event->type()))
        dropBackground();
    return QLabel::eventFilter(watched, event);
}

void TickLabel::paintEvent(QPaintEvent* event)
{
    if (!m_background.isNull()) {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), m_background);
    } else if (event->region().contains(rect()) && backingStore()) {
        // The group box has just painted all of the label's rectangle; what the
        // backing store holds there now is exactly the background to keep.
        QPaintDevice* device = backingStore()->paintDevice();
        if (device && device->devType() == QInternal::Image) {
            const auto* store = static_cast<const QImage*>(device);
            const qreal ratio = store->devicePixelRatio();
            const QPoint offset = mapTo(window(), QPoint(0, 0));
            const QRect pixels(QPointF(offset * ratio).toPoint(), QSizeF(size() * ratio).toSize());
            if (store->rect().contains(pixels)) {
                m_background = store->copy(pixels);
                m_background.setDevicePixelRatio(ratio);
                setAttribute(Qt::WA_OpaquePaintEvent, true);
            }
        }
    }
    QLabel::paintEvent(event);
}

} // namespace vorlink
