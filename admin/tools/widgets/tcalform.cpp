/*
 * Frameless modal popup that paints the calendar and feeds input to CalendarState. The state holds
 * the date, the current view and the names, and decides with the layout's geometry what a click or
 * key does. This widget turns Qt events into the state's enums, repaints, and closes through
 * finish on Accept or Cancel. It has two views: a 6×7 day grid with an optional week-number
 * column, and a 4×3 month grid. The title's position and width are cached in m_layout and computed
 * again whenever the names, the date, the layout or the view may have changed.
 */
#include "admin/tools/widgets/tcalform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace quarim {

namespace {
// The pixel band, in y, of the arrows and the title, used for hover tinting.
constexpr int kArrowRowTop = 1;
constexpr int kArrowRowBottom = 14;

CalendarState::Button buttonOf(const QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton:
        return CalendarState::Button::Left;
    case Qt::RightButton:
        return CalendarState::Button::Right;
    default:
        return CalendarState::Button::Other;
    }
}

// Return and Enter both mean Enter; unlisted keys become Other, which keyPressEvent leaves to
// QDialog.
CalendarState::Key keyOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return CalendarState::Key::Left;
    case Qt::Key_Right:
        return CalendarState::Key::Right;
    case Qt::Key_Up:
        return CalendarState::Key::Up;
    case Qt::Key_Down:
        return CalendarState::Key::Down;
    case Qt::Key_PageUp:
        return CalendarState::Key::PageUp;
    case Qt::Key_PageDown:
        return CalendarState::Key::PageDown;
    case Qt::Key_Space:
        return CalendarState::Key::Space;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return CalendarState::Key::Enter;
    case Qt::Key_Escape:
        return CalendarState::Key::Escape;
    default:
        return CalendarState::Key::Other;
    }
}

void fillTriangle(QPainter& painter, const QColor& color, QPoint a, QPoint b, QPoint c)
{
    painter.setPen(color);
    painter.setBrush(color);
    const QPoint corners[3] = {a, b, c};
    painter.drawPolygon(corners, 3);
    // The brush is cleared so later shapes drawn with this painter stay unfilled.
    painter.setBrush(Qt::NoBrush);
}
} // namespace

TCalForm::TCalForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_selectColor(QApplication::palette().color(QPalette::Highlight))
{
    // Tracking delivers moves without a pressed button, which the hover tinting needs.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    // Gives the dialog a fixed size from its default font; TCalComp::SetUp sets the real font
    // first and then calls SetLayout again.
    SetLayout(false);
}

void TCalForm::SetDayNames(const QStringList& mondayFirst)
{
    QStringList names;
    // Names are cut to 2 characters here too, whatever the caller passed.
    for (const QString& name : mondayFirst)
        names << name.left(2);
    m_state.SetDayNames(names);
    update();
}

void TCalForm::SetMonthNames(const QStringList& names)
{
    QStringList cut;
    for (const QString& name : names)
        cut << name.left(3);
    m_state.SetMonthNames(cut);
    updateTitleExtent();
}

bool TCalForm::SetDate(int day, int month, int year)
{
    if (!m_state.SetDate(day, month, year))
        return false;
    updateTitleExtent();
    return true;
}

void TCalForm::SetFirstDay(int firstDay)
{
    m_state.SetFirstDay(firstDay);
    update();
}

void TCalForm::SetColors(const QColor& text, const QColor& select, const QColor& weekend, const QColor& invers)
{
    m_textColor = text;
    m_selectColor = select;
    m_weekendColor = weekend;
    m_inversColor = invers;
    update();
}

void TCalForm::SetLayout(bool showWeeks)
{
    const QFontMetrics metrics(font());
    m_layout.showWeeks = showWeeks;
    // A cell is as wide as "99" plus 6, so any two-digit day fits. The metrics come from the
    // current font, so this must run after setFont.
    m_layout.cellWidth = metrics.horizontalAdvance(QStringLiteral("99")) + 6;
    m_layout.cellHeight = metrics.height() + 4;
    setFixedSize(m_layout.width(), m_layout.height());
    // A new width moves the centred title.
    updateTitleExtent();
}

void TCalForm::SetYearStart(int day, int month)
{
    m_state.SetYearStart(day, month);
    update();
}

void TCalForm::updateTitleExtent()
{
    const int a = m_state.CurrentView() == CalendarState::View::Days ? m_layout.weekWidth() : 0;
    const int width = QFontMetrics(font()).horizontalAdvance(m_state.Title());
    m_layout.titleWidth = width;
    // Centred in the space right of the week column in the day view. Example: width 200, week
    // column 20, title 80 gives 20 + (200 − 80 − 20) / 2 = 70.
    m_layout.titleLeft = a + (m_layout.width() - width - a) / 2;
    update();
}

void TCalForm::finish(CalendarState::Outcome outcome)
{
    // A click or key may have changed the month, the year or the view, so the title is placed
    // again; outcomes other than Accept and Cancel keep the popup open.
    updateTitleExtent();
    if (outcome == CalendarState::Outcome::Accept)
        accept();
    else if (outcome == CalendarState::Outcome::Cancel)
        reject();
}

void TCalForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Grabbing the mouse sends clicks outside the frameless popup to it as well.
    grabMouse();
    setFocus();
}

void TCalForm::hideEvent(QHideEvent* event)
{
    // The grab is released on hide; otherwise the application would keep sending mouse input to a
    // hidden window.
    releaseMouse();
    QDialog::hideEvent(event);
}

void TCalForm::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    finish(m_state.MouseDown(buttonOf(event), p.x(), p.y(), m_layout));
}

void TCalForm::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    finish(m_state.MouseUp(buttonOf(event), p.x(), p.y(), m_layout));
}

void TCalForm::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const bool row = p.y() >= kArrowRowTop && p.y() <= kArrowRowBottom;
    const bool days = m_state.CurrentView() == CalendarState::View::Days;
    // In the day view the left arrow's x is measured from the week column's right edge. The right
    // arrow ends up at rightArrowBase + weekWidth in both views, matching where paintTitle draws
    // it.
    const int x = days ? p.x() - m_layout.weekWidth() : p.x();
    const int right = m_layout.rightArrowBase() + (days ? 0 : m_layout.weekWidth());
    const bool overTitle = row && p.x() >= m_layout.titleLeft && p.x() < m_layout.titleLeft + m_layout.titleWidth;
    const bool overLeft = row && x >= 6 && x <= 14;
    const bool overRight = row && x > right && x < right + 10;
    // Repainting happens only when a hover state changes, not on every move.
    if (overTitle != m_overTitle || overLeft != m_overLeft || overRight != m_overRight) {
        m_overTitle = overTitle;
        m_overLeft = overLeft;
        m_overRight = overRight;
        update();
    }
}

void TCalForm::keyPressEvent(QKeyEvent* event)
{
    const CalendarState::Key key = keyOf(event->key());
    if (key == CalendarState::Key::Other) {
        QDialog::keyPressEvent(event);
        return;
    }
    finish(m_state.KeyPress(key));
}

void TCalForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    paintTitle(painter);
    if (m_state.CurrentView() == CalendarState::View::Days)
        paintDays(painter);
    else
        paintMonths(painter);
}

void TCalForm::paintTitle(QPainter& painter)
{
    const bool days = m_state.CurrentView() == CalendarState::View::Days;
    const int k = m_layout.weekWidth();
    const int left = days ? k : 0;
    // The left arrow spans x left+5..left+10; the right arrow sits at the same place in both
    // views.
    fillTriangle(painter, m_overLeft ? m_selectColor : m_textColor, {left + 10, 0}, {left + 5, 5}, {left + 10, 10});
    const int r = m_layout.rightArrowBase() + k;
    fillTriangle(painter, m_overRight ? m_selectColor : m_textColor, {r, 0}, {r, 10}, {r + 5, 5});
    painter.setPen(m_overTitle ? m_selectColor : m_textColor);
    const QFontMetrics metrics(font());
    painter.drawText(m_layout.titleLeft, metrics.ascent(), m_state.Title());
}

void TCalForm::paintDays(QPainter& painter)
{
    const QFontMetrics metrics(font());
    const int c = m_layout.cellWidth;
    const int h = m_layout.cellHeight;
    const int k = m_layout.weekWidth();
    const int t = CalendarLayout::kTitleHeight;
    const auto rightAligned = [&](int right, int top, const QString& text) {
        painter.drawText(right - metrics.horizontalAdvance(text), top + metrics.ascent(), text);
    };

    if (m_layout.showWeeks) {
        painter.setPen(m_textColor);
        // The week-number column is split off by a vertical line at x 18, starting just under the
        // headings.
        painter.drawLine(18, h + t - 3, 18, height());
        for (int row = 1; row <= 6; ++row)
            painter.drawText(2, row * h + t + metrics.ascent(), m_state.WeekLabel(row).left(3));
    }
    painter.setPen(m_textColor);
    // Centred over their columns: names of unequal width right-aligned look unevenly spaced.
    for (int i = 1; i <= 7; ++i) {
        const QString heading = m_state.Heading(i);
        painter.drawText((i - 1) * c + k + 2 + (c - 2 - metrics.horizontalAdvance(heading)) / 2, t + metrics.ascent(), heading);
    }
    // A black line over a white one gives an etched separator under the headings.
    painter.setPen(Qt::black);
    painter.drawLine(k, h + t - 5, 7 * c + k + 6, h + t - 5);
    painter.setPen(Qt::white);
    painter.drawLine(k, h + t - 4, 7 * c + k + 6, h + t - 4);

    const QDate selected = m_state.Date();
    const int length = calendar::DaysInMonth(selected.year(), selected.month());
    const QDate previous = QDate(selected.year(), selected.month(), 1).addMonths(-1);
    const int previousLength = calendar::DaysInMonth(previous.year(), previous.month());
    // Cell e (1..42) shows day e − offset. With offset 3 and a 30-day previous month, cell 1 gives
    // day −2, shown as 28 in the spill color, and cell 4 is day 1.
    const int offset = m_state.Offset();
    const QDate today = QDate::currentDate();
    for (int j = 1; j <= 6; ++j) {
        for (int i = 1; i <= 7; ++i) {
            const int e = i + (j - 1) * 7;
            const int day = e - offset;
            const int x0 = (i - 1) * c + k;
            const int y0 = j * h + t;
            QColor color = m_textColor;
            int shown = day;
            if (day < 1) {
                shown = previousLength + day;
                color = m_inversColor;
            } else if (day > length) {
                shown = day - length;
                color = m_inversColor;
            } else {
                // In Sunday-first numbering, 1 and 7 are Sunday and Saturday. Only days of the
                // shown month get the weekend color, and the selected day overrides it.
                const int weekday = calendar::DayOfWeekSundayFirst(QDate(selected.year(), selected.month(), day));
                if (weekday == 1 || weekday == 7)
                    color = m_weekendColor;
                if (day == selected.day()) {
                    painter.fillRect(x0 + 2, y0, c - 2, h - 2, m_selectColor);
                    color = m_inversColor;
                }
            }
            painter.setPen(color);
            rightAligned(i * c + k, y0, QString::number(shown));
            // Spill cells can never match, since their day is below 1 or above the month's length,
            // so only today's own cell gets the frame: gray on the top and left, white on the
            // bottom and right, giving a sunken look.
            if (day == today.day() && selected.year() == today.year() && selected.month() == today.month()) {
                const int x1 = i * c + k;
                const int y1 = (j + 1) * h + t;
                painter.setPen(Qt::gray);
                painter.drawLine(x0 + 2, y1 - 4, x0 + 2, y0 - 2);
                painter.drawLine(x0 + 2, y0 - 2, x1, y0 - 2);
                painter.setPen(Qt::white);
                painter.drawLine(x1, y0 - 2, x1, y1 - 4);
                painter.drawLine(x1, y1 - 4, x0 + 2, y1 - 4);
            }
        }
    }
}

void TCalForm::paintMonths(QPainter& painter)
{
    const QFontMetrics metrics(font());
    const int t = CalendarLayout::kTitleHeight;
    const int h = m_layout.cellHeight;
    const int w = width();
    painter.setPen(m_textColor);
    const QString heading = QStringLiteral("Select month");
    painter.drawText((w - metrics.horizontalAdvance(heading)) / 2, t + metrics.ascent(), heading);
    painter.setPen(Qt::black);
    painter.drawLine(0, h + t - 5, w, h + t - 5);
    painter.setPen(Qt::white);
    painter.drawLine(0, h + t - 4, w, h + t - 4);
    const int columnWidth = w / 4;
    const int rowHeight = (height() - t) / 4;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 4; ++j) {
            // Three rows of four, filled row by row: row 2, column 3 is month 7.
            const int month = j + (i - 1) * 4;
            const int x = (j - 1) * columnWidth + 5;
            const int y = i * rowHeight + t - 10;
            const QString name = m_state.MonthLabel(month);
            QColor color = m_textColor;
            // The highlight follows the state's current date, so the month being viewed is the one
            // marked.
            if (month == m_state.Date().month()) {
                painter.fillRect(x - 2, y, metrics.horizontalAdvance(name) + 4, metrics.height(), m_selectColor);
                color = m_inversColor;
            }
            painter.setPen(color);
            painter.drawText(x, y + metrics.ascent(), name);
        }
    }
}

} // namespace quarim
