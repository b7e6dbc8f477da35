/*
 * Paints the exchange journal in a child paint box beside a vertical scroll bar. PrtViewLogic owns
 * the prepared lines, selection and switches, and the journal calls back through JournalView once
 * SetView registers this window. The scroll bar's value is the view position, and m_following
 * records whether the operator left it at the maximum. LinesAdded recomputes the range and then
 * repaints just the new rows when it can. Paint draws only rows inside the dirty rectangle: top
 * down at position 0, bottom up from BottomLine otherwise, or as two panes in split mode.
 */
#include "link/channel/widgets/prtwindow.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/linetext.h"
#include "link/channel/widgets/clipboardtext.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace vorlink {
namespace {

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kMarkerCell(0x00, 0x00, 0x60);
const QColor kOlive(0x80, 0x80, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kLime(0x00, 0xFF, 0x00);
const QColor kWhite(0xFF, 0xFF, 0xFF);
constexpr int kLeftMargin = 2;
constexpr int kMarkerGap = 2;
const QString kCursor = QStringLiteral("_");

// Bytes of these kinds sit inside a prepared line and switch the colour of the text after them;
// they are never drawn.
bool isColourKind(char c)
{
    return c == kJournalReceived || c == kJournalSent || c == kJournalInfo || c == kJournalError || c == kJournalSilverLineText
        || c == kJournalFuchsiaLineText;
}

// The kinds whose text carries shift markers; info and error text does not.
bool isLineTextKind(char c)
{
    return c == kJournalReceived || c == kJournalSent || c == kJournalSilverLineText || c == kJournalFuchsiaLineText;
}

// Received text and any unknown kind fall to white.
QColor kindColour(char kind)
{
    switch (kind) {
    case kJournalSent:
        return kYellow;
    case kJournalInfo:
        return kLime;
    case kJournalError:
        return QColor(0xFF, 0x00, 0x00);
    case kJournalSilverLineText:
        return QColor(0xC0, 0xC0, 0xC0);
    case kJournalFuchsiaLineText:
        return QColor(0xFF, 0x00, 0xFF);
    default:
        return kWhite;
    }
}

} // namespace

class TPrtWindow::PaintBox final : public QWidget {
public:
    explicit PaintBox(TPrtWindow& owner)
        : QWidget(&owner)
        , m_owner(owner)
    {
        // Paint fills the dirty rectangle itself, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_owner.Paint(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The scroll bar keeps the keyboard focus, which also decides whether the cursor is drawn.
        // Split mode takes no selection.
        m_owner.m_scrollBar->setFocus();
        if (event->button() != Qt::LeftButton || m_owner.m_logic.Split())
            return;
        m_owner.m_logic.MouseDown(m_owner.LineAt(event->position().toPoint().y()));
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || !m_owner.m_logic.Selecting())
            return;
        m_owner.m_logic.MouseMove(m_owner.LineAt(event->position().toPoint().y()));
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_owner.m_logic.Selecting())
            return;
        m_owner.m_logic.MouseUp(m_owner.LineAt(event->position().toPoint().y()));
        update();
    }
    // Forwarded, so wheel scrolling takes the same valueChanged path as the scroll bar.
    void wheelEvent(QWheelEvent* event) override { QCoreApplication::sendEvent(m_owner.m_scrollBar, event); }
    bool event(QEvent* event) override
    {
        // A line cut at the window's right edge shows whole under the pointer.
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QString whole = m_owner.CutLineAt(help->pos().y());
            if (whole.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), whole, this);
            // The event is consumed whether or not a tip shows.
            return true;
        }
        return QWidget::event(event);
    }
    // The page size depends on the box height, so the range must follow it.
    void resizeEvent(QResizeEvent*) override { m_owner.UpdateScrollRange(); }

private:
    TPrtWindow& m_owner;
};

TPrtWindow::TPrtWindow(TProtocol& journal, QWidget* parent)
    : QWidget(parent)
    , m_logic(journal)
    , m_paintBox(new PaintBox(*this))
    , m_scrollBar(new QScrollBar(Qt::Vertical, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_paintBox, 1);
    layout->addWidget(m_scrollBar);
    m_scrollBar->setFixedWidth(kScrollBarWidth);
    m_scrollBar->setFocusPolicy(Qt::StrongFocus);
    // Empty range until the first UpdateScrollRange.
    m_scrollBar->setRange(0, 0);
    m_scrollBar->installEventFilter(this);
    // The paint box is the context object, so the connection ends when the box is destroyed.
    connect(m_scrollBar, &QScrollBar::valueChanged, m_paintBox, [this](int value) {
        // Only the operator's scrolling decides whether the view follows the end.
        if (!m_movingScroll)
            m_following = value == m_scrollBar->maximum();
        if (!m_addingLines)
            m_paintBox->update();
    });
    // Kept at 1 or more because PageLines and LineAt divide by it.
    m_lineHeight = std::max(1, QFontMetrics(m_paintBox->font()).height());
    // Registered last, so any journal callback finds the window fully built.
    journal.SetView(this);
}

TPrtWindow::~TPrtWindow()
{
    // Only cleared while this window is still the registered view, so a view registered later is
    // left in place.
    if (m_logic.Journal().View() == this)
        m_logic.Journal().SetView(nullptr);
}

bool TPrtWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The cursor shows while the scroll bar has the input focus.
    if (watched == m_scrollBar && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_paintBox->update();
    return QWidget::eventFilter(watched, event);
}

void TPrtWindow::SetShowRegisters(bool on)
{
    m_logic.SetShowRegisters(on);
}

void TPrtWindow::SetShowInfo(bool on)
{
    // The lines come and go in between: the whole view is painted again.
    if (m_logic.SetShowInfo(on)) {
        UpdateScrollRange();
        m_paintBox->update();
    }
}

void TPrtWindow::SetSplit(bool on)
{
    m_logic.SetSplit(on);
}

void TPrtWindow::SetFont(const QFont& font)
{
    m_paintBox->setFont(font);
    // The page size changes with the font, so the range is worked out again.
    m_lineHeight = std::max(1, QFontMetrics(font).height());
    UpdateScrollRange();
}

void TPrtWindow::Refresh()
{
    m_paintBox->update();
}

int TPrtWindow::ScrollPosition() const
{
    return m_scrollBar->value();
}

int TPrtWindow::ScrollMaximum() const
{
    return m_scrollBar->maximum();
}

int TPrtWindow::PageLines() const
{
    return m_paintBox->height() / m_lineHeight;
}

bool TPrtWindow::AtEnd() const
{
    return m_following;
}

void TPrtWindow::UpdateScrollRange()
{
    // The line count comes from the prepared lines, so the info switch and similar filters count.
    const int lineCount = static_cast<int>(m_logic.PrepareLines().size());
    m_lineCount = lineCount;
    const auto range = PrtViewLogic::UpdateScrollRange(lineCount, PageLines(), m_scrollBar->value());
    // A view that follows the end stays there whatever changed the range: new
    // lines, a smaller window, the routing panel showing up.
    m_movingScroll = true;
    m_scrollBar->setRange(0, range.maximum);
    // A zero page step is never set.
    if (range.pageStep > 0)
        m_scrollBar->setPageStep(range.pageStep);
    m_scrollBar->setValue(m_following ? range.maximum : range.position);
    m_movingScroll = false;
}

void TPrtWindow::LinesAdded()
{
    // The old count, position and maximum are captured before the range changes, for the partial
    // repaint.
    const int oldLineCount = m_lineCount;
    const int oldPosition = m_scrollBar->value();
    const int oldMaximum = m_scrollBar->maximum();
    // m_addingLines stops the valueChanged handler from repainting the whole view so
    // PaintOnlyNewRows can choose.
    m_addingLines = true;
    UpdateScrollRange();
    m_addingLines = false;
    if (!PaintOnlyNewRows(oldLineCount, oldPosition, oldMaximum))
        m_paintBox->update();
}

bool TPrtWindow::PaintOnlyNewRows(int oldLineCount, int oldPosition, int oldMaximum)
{
    const int added = m_lineCount - oldLineCount;
    const int pageLines = PageLines();
    const bool errorBackground = m_logic.Journal().WriteErrorCount() != 0;
    // Full repaint when nothing was added, a page or more came, the view is scrolled away, split
    // or a selection is on, or the background colour must change.
    if (added <= 0 || added >= pageLines || !m_following || m_logic.Split() || m_logic.HasSelection()
        || errorBackground != m_errorBackground)
        return false;
    const int width = m_paintBox->width();
    const int position = m_scrollBar->value();
    if (oldPosition == 0 && position == 0) {
        // The lines still fit from the top down: the new ones go below the last.
        const int firstRow = std::max(0, oldLineCount - 1);
        m_paintBox->update(QRect(0, firstRow * m_lineHeight, width, (m_lineCount - firstRow) * m_lineHeight));
        return true;
    }
    // Only when the view sat at the end and moved by exactly the number of added lines.
    if (oldPosition > 0 && oldPosition == oldMaximum && position == m_scrollBar->maximum() && position - oldPosition == added) {
        // The last line stays on the bottom row: the rows above move up.
        const QRect rows(0, 0, width, pageLines * m_lineHeight);
        m_paintBox->scroll(0, -added * m_lineHeight, rows);
        // With 20 page lines and 3 added, the rows move up 3 lines and rows 16 to 19 are updated:
        // the old last row, now on row 16, and the three new ones.
        m_paintBox->update(QRect(0, (pageLines - 1 - added) * m_lineHeight, width, (added + 1) * m_lineHeight));
        return true;
    }
    return false;
}

void TPrtWindow::RepaintLastLine()
{
    // The repaint happens only while the view follows the end.
    if (AtEnd())
        m_paintBox->update();
}

void TPrtWindow::ScrollToEnd()
{
    // Set before UpdateScrollRange so the value goes to the new maximum.
    m_following = true;
    UpdateScrollRange();
    m_paintBox->update();
}

void TPrtWindow::Search(const QString& text)
{
    // The search starts from the current position, and a negative result leaves the view as it
    // was.
    const int found = m_logic.Search(text, ScrollPosition());
    if (found < 0)
        return;
    // The line found stays in view until the operator scrolls back to the end.
    m_scrollBar->setValue(std::min(found, m_scrollBar->maximum()));
    m_paintBox->update();
}

QByteArray TPrtWindow::GetSelectedText(int filter, bool keepMarkers)
{
    return m_logic.GetSelectedText(filter, keepMarkers);
}

void TPrtWindow::CopyToClipboard(int filter, bool keepMarkers)
{
    // Converted to window text before it goes to the clipboard.
    CopyTextToClipboard(m_logic.SelectedWindowText(filter, keepMarkers));
}

int TPrtWindow::LineAt(int y) const
{
    // The top row is taken as the line at the scroll position; the result can be past the last
    // line, and callers check it.
    return y / m_lineHeight + m_scrollBar->value();
}

QString TPrtWindow::CutLineAt(int y)
{
    if (m_logic.Split())
        return {};
    const QList<QByteArray>& lines = m_logic.PrepareLines();
    const int index = LineAt(y);
    if (index < 0 || index >= lines.size())
        return {};
    QByteArray text;
    // Colour kind bytes are removed so only visible text is measured.
    for (const char c : lines[index])
        if (!isColourKind(c))
            text.append(c);
    const QString whole = OemToWide(text, false);
    const int room = m_paintBox->width() - kLeftMargin;
    // The text is returned only when its width exceeds the box width minus the left margin.
    return QFontMetrics(m_paintBox->font()).horizontalAdvance(whole) > room ? whole : QString();
}

void TPrtWindow::Paint(QPainter& painter, const QRect& dirty)
{
    // Taken from the painter's font, so a font change shows up even before SetFont's range update.
    m_lineHeight = std::max(1, painter.fontMetrics().height());
    const TProtocol& journal = m_logic.Journal();
    // Recorded as painted so PaintOnlyNewRows can tell when the background colour has to change.
    m_errorBackground = journal.WriteErrorCount() != 0;
    painter.fillRect(dirty, m_errorBackground ? kMaroon : kNavy);
    const QList<QByteArray>& lines = m_logic.PrepareLines();
    if (m_logic.Split()) {
        PaintSplit(painter, lines);
        return;
    }
    const int lineCount = static_cast<int>(lines.size());
    if (lineCount == 0)
        return;
    const int pageLines = PageLines();
    const int position = m_scrollBar->value();
    const int maximum = m_scrollBar->maximum();

    auto drawWithEnd = [&](int index, int row) {
        const int y = row * m_lineHeight;
        // Laying a line's text out costs far more than the row's pixels.
        if (y >= dirty.bottom() + 1 || y + m_lineHeight <= dirty.top())
            return;
        const int endX = DrawLine(painter, lines[index], y, m_logic.IsSelected(index));
        // Only the journal's last line gets the end marks, and only while the journal shows the
        // current day.
        if (index != lineCount - 1 || !journal.ShowsCurrentDay())
            return;
        const int baseline = y + painter.fontMetrics().ascent();
        // Pending text shows in olive after the line's end; otherwise the cursor shows there, but
        // only while the scroll bar has the focus.
        if (!journal.PendingText().isEmpty()) {
            painter.setBackgroundMode(Qt::TransparentMode);
            painter.setPen(kOlive);
            painter.drawText(endX + 1, baseline, OemToWide(journal.PendingText(), false));
        } else if (m_scrollBar->hasFocus()) {
            painter.setBackgroundMode(Qt::TransparentMode);
            painter.setPen(kYellow);
            painter.drawText(endX + 1, baseline, kCursor);
        }
    };

    if (position == 0) {
        // One row more than the page, so a partly visible bottom row is drawn too.
        for (int row = 0; row < std::min(lineCount, pageLines + 1); ++row)
            drawWithEnd(row, row);
    } else {
        int index = PrtViewLogic::BottomLine(lineCount, position, maximum);
        // Rows fill upward from the bottom row until the top row or the first line is reached.
        for (int row = pageLines - 1; row >= 0 && index >= 0; --row, --index) {
            if (index < lineCount)
                drawWithEnd(index, row);
        }
    }
}

int TPrtWindow::DrawLine(QPainter& painter, const QByteArray& line, int y, bool selected)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int baseline = y + metrics.ascent();
    // Selected lines get a gray band and text drawn without its own background; other text sits on
    // opaque navy.
    if (selected)
        painter.fillRect(QRect(0, y, m_paintBox->width(), m_lineHeight), kGray);
    int x = kLeftMargin;
    char kind = 0;
    QByteArray run;

    // Only what fits is drawn (every character is at least a pixel wide): a
    // line of a megabyte costs no more than a short one.
    const int right = m_paintBox->width();
    // A run collects bytes of one kind and is drawn in a single call, then x moves past its width.
    auto flush = [&] {
        if (run.isEmpty())
            return;
        const QString text = OemToWide(run, false);
        painter.setBackgroundMode(selected ? Qt::TransparentMode : Qt::OpaqueMode);
        painter.setBackground(kNavy);
        painter.setPen(kindColour(kind));
        painter.drawText(x, baseline, text);
        x += metrics.horizontalAdvance(text);
        run.clear();
    };

    for (const char c : line) {
        // Each pending byte counts as at least one pixel, so the loop stops as soon as the run
        // could reach the right edge.
        if (x + run.size() >= right)
            break;
        if (isColourKind(c)) {
            flush();
            kind = c;
            continue;
        }
        // Kind starts at 0, so markers before the first kind byte are drawn as plain text.
        if (isLineTextKind(kind) && IsShiftMarker(c)) {
            flush();
            // With registers hidden, markers are dropped but still split the text into runs.
            if (!m_logic.ShowRegisters())
                continue;
            // Each marker gets a cell of its own, set off from the text.
            const QString marker(QChar::fromLatin1(c));
            x += kMarkerGap;
            const int width = metrics.horizontalAdvance(marker);
            painter.fillRect(QRect(x, y, width, m_lineHeight), kMarkerCell);
            painter.setBackgroundMode(Qt::TransparentMode);
            painter.setPen(kindColour(kind));
            painter.drawText(x, baseline, marker);
            x += width;
            continue;
        }
        run.append(c);
    }
    flush();
    // The end x places the pending text or the cursor after the line.
    return x;
}

void TPrtWindow::PaintSplit(QPainter& painter, const QList<QByteArray>& lines)
{
    const QRect area = m_paintBox->rect();
    const int splitY = area.height() / 2;
    painter.setPen(kLime);
    painter.drawLine(0, splitY, area.width(), splitY);

    const int lineCount = static_cast<int>(lines.size());
    const int lastLine = PrtViewLogic::BottomLine(lineCount, m_scrollBar->value(), m_scrollBar->maximum());
    const int upperRows = splitY / m_lineHeight;
    // The lower pane gives up one pixel to the divider.
    const int lowerRows = (area.height() - splitY - 1) / m_lineHeight;
    const bool registers = m_logic.ShowRegisters();
    // Received lines fill the upper pane and sent lines the lower one, each taking the rows that
    // end at the last line in view.
    const QList<QByteArray> received = PrtViewLogic::SplitPaneRows(lines, lastLine, char(kJournalReceived), upperRows, registers);
    QList<QByteArray> sent = PrtViewLogic::SplitPaneRows(lines, lastLine, char(kJournalSent), lowerRows, registers);

    const int ascent = painter.fontMetrics().ascent();
    painter.setBackgroundMode(Qt::TransparentMode);
    auto fillPane = [&](const QList<QByteArray>& rows, int bottom, const QColor& colour, bool cursor) {
        painter.setPen(colour);
        // The last row of the list is drawn on the row just above the pane's bottom; earlier rows
        // go upward.
        for (qsizetype k = rows.size() - 1, row = 1; k >= 0; --k, ++row) {
            QString text = OemToWide(rows[k], false);
            // The cursor follows the newest sent row, or stands alone when nothing has been sent.
            if (cursor && k == rows.size() - 1)
                text += kCursor;
            painter.drawText(kLeftMargin, bottom - int(row) * m_lineHeight + ascent, text);
        }
        if (cursor && rows.isEmpty())
            painter.drawText(kLeftMargin, bottom - m_lineHeight + ascent, kCursor);
    };
    fillPane(received, splitY, kWhite, false);
    fillPane(sent, area.height(), kYellow, true);
}

} // namespace vorlink
