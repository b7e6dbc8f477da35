#include "link/shell/widgets/ticklabel.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace vorlink {
namespace {

constexpr int kDigits = TickCells::kDigits;

// The glyphs of a one-line text and where they stand, from the place the
// layout starts; empty when the text takes more than one run of one font.
QGlyphRun layOut(const QString& text, const QFont& font, QPaintDevice* device, qreal* lineHeight, qreal* advance)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    if (lineHeight)
        *lineHeight = line.ascent() + line.descent();
    if (advance)
        *advance = line.horizontalAdvance();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != text.size())
        return {};
    return runs.front();
}

} // namespace

TickLabel::TickLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    // Never rich text: a label would look at every new text to tell.
    setTextFormat(Qt::PlainText);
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

bool TickLabel::changesTheGlyphs(QEvent::Type type)
{
    switch (type) {
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ScreenChangeInternal:
        return true;
    default:
        return false;
    }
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
    const QString shape = shapeOf(text);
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
    m_cells.clear();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

QString TickLabel::shapeOf(const QString& text)
{
    return TickCells::withDigit(text, 0);
}

void TickLabel::forgetGlyphs()
{
    m_glyphShape.clear();
    m_glyphsUsable = false;
    m_glyphs = {};
    m_cells.clear();
}

void TickLabel::layOutShape(const QString& shape)
{
    forgetGlyphs();
    m_glyphShape = shape;
    if (frameWidth() != 0 || !pixmap().isNull() || hasSelectedText() || wordWrap())
        return;
    qreal lineHeight = 0;
    qreal advance = 0;
    const QGlyphRun run = layOut(shape, font(), this, &lineHeight, &advance);
    if (run.isEmpty())
        return;
    // A digit only swaps its glyph when no pair of glyphs around it is kerned:
    // each digit in every place of the shape, and every pair of digits.
    const QList<QPointF> places = run.positions();
    for (int digit = 0; digit < kDigits; ++digit) {
        const QGlyphRun probed = layOut(TickCells::withDigit(shape, digit), font(), this, nullptr, nullptr);
        if (probed.isEmpty() || probed.positions() != places)
            return;
        const QList<quint32> glyphs = probed.glyphIndexes();
        for (qsizetype i = 0; i < shape.size(); ++i) {
            if (TickCells::isDigit(shape[i]))
                m_glyphs.digits[size_t(digit)] = glyphs[i];
            else if (glyphs[i] != run.glyphIndexes()[i])
                return;
        }
    }
    if (shape.count(u'0') > 1) {
        QString pairs;
        for (int first = 0; first < kDigits; ++first) {
            for (int second = 0; second < kDigits; ++second)
                pairs += QString::number(first) + QString::number(second);
        }
        const QGlyphRun paired = layOut(pairs, font(), this, nullptr, nullptr);
        if (paired.isEmpty())
            return;
        const QList<QPointF> spaced = paired.positions();
        const qreal step = spaced[1].x() - spaced[0].x();
        for (qsizetype i = 0; i < spaced.size(); ++i) {
            if (spaced[i] != QPointF(spaced[0].x() + step * qreal(i), spaced[0].y()))
                return;
        }
    }
    // Where the label's own drawing puts the line in its rectangle.
    if (indent() > 0)
        return;
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    qreal x = 0;
    if (align & Qt::AlignRight)
        x = area.width() - advance;
    else if (align & Qt::AlignHCenter)
        x = (area.width() - advance) / 2;
    qreal y = 0;
    if (align & Qt::AlignBottom)
        y = area.height() - lineHeight;
    else if (align & Qt::AlignVCenter)
        y = (area.height() - lineHeight) / 2;
    m_glyphs.run = run;
    m_glyphs.origin = QPointF(area.x() + x, area.y() + y);
    // Kept only when it gives the very pixels the style's drawing of the text gives.
    const qreal ratio = devicePixelRatioF();
    QImage plain(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    plain.setDevicePixelRatio(ratio);
    plain.fill(Qt::transparent);
    QImage glyphs = plain;
    {
        QPainter painter(&plain);
        painter.setFont(font());
        style()->drawItemText(&painter, area, int(align | Qt::TextForceLeftToRight), palette(), isEnabled(), text(),
                              foregroundRole());
    }
    m_glyphsUsable = true;
    {
        QPainter painter(&glyphs);
        m_glyphsUsable = drawFromGlyphs(painter);
    }
    m_glyphsUsable = m_glyphsUsable && glyphs == plain;
}

bool TickLabel::drawFromGlyphs(QPainter& painter)
{
    const QString shown = text();
    if (shown.isEmpty())
        return pixmap().isNull() && frameWidth() == 0;
    if (!m_glyphsUsable || shapeOf(shown) != m_glyphShape)
        return false;
    m_glyphs.colour = palette().color(foregroundRole());
    TickCells::drawText(painter, m_glyphs, shown);
    return true;
}

bool TickLabel::drawFromCells(QPainter& painter)
{
    const QString shown = text();
    if (shown.isEmpty() || m_background.isNull() || !m_glyphsUsable || shapeOf(shown) != m_glyphShape)
        return false;
    if (!m_cells.built()) {
        m_glyphs.colour = palette().color(foregroundRole());
        m_cells.build(m_background, m_glyphShape, m_glyphs);
    }
    if (!m_cells.usable())
        return false;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), m_cells.compose(shown));
    return true;
}

bool TickLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        watchParent();
    if (changesTheBackground(event->type()))
        dropBackground();
    if (changesTheGlyphs(event->type()))
        forgetGlyphs();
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
    const bool kept = !m_background.isNull();
    if (!kept && event->region().contains(rect()) && backingStore()) {
        // The group box has just painted all of the label's rectangle; what the
        // backing store holds there now is exactly the background to keep. Not
        // so when the label is drawn elsewhere (grabbed): the store holds the
        // old text there.
        QPaintDevice* device = backingStore()->paintDevice();
        if (device && device == redirected(nullptr) && device->devType() == QInternal::Image) {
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
    // The label's first picture is drawn as a label draws it: its glyphs are laid
    // out from the next paint on, so a window's first picture does not wait for them.
    const QString shape = shapeOf(text());
    if (m_paintedBefore && !shape.isEmpty() && shape != m_glyphShape)
        layOutShape(shape);
    m_paintedBefore = true;
    // One painter for the background and the text: beginning one costs as much as drawing them.
    QPainter painter(this);
    if (kept && drawFromCells(painter)) {
        m_drawing = Drawing::FromCells;
        return;
    }
    if (kept) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), m_background);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    m_drawing = drawFromGlyphs(painter) ? Drawing::FromGlyphs : Drawing::AsLabel;
    if (m_drawing == Drawing::AsLabel) {
        painter.end();
        QLabel::paintEvent(event);
    }
}

} // namespace vorlink
