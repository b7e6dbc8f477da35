/*
 * Holds the date popup's logic with no window of its own. The calendar helpers number weekdays,
 * count month lengths and work out week numbers from a year start that can be set. CalendarState
 * keeps the selected date, the initial date, the day or month view and a mouse-down anchor. The
 * window passes in pixel positions measured against a CalendarLayout, and keys, and gets back an
 * Outcome. A left press on a day cell selects that day and sets the anchor, and a release within a
 * few pixels of the anchor accepts the date.
 */
#include "admin/tools/calendarstate.h"

#include <algorithm>
#include <cstdlib>

namespace quarim {

namespace {
constexpr int kArrowTop = 1;
constexpr int kArrowBottom = 14;
constexpr int kLeftArrowFrom = 6;
constexpr int kLeftArrowTo = 14;
constexpr int kArrowWidth = 10;
constexpr int kMonthsHeadingBelowTitle = 12;
constexpr int kAcceptDistance = 4;
constexpr int kLastWeek = 53;

bool inArrowRow(int y)
{
    return y >= kArrowTop && y <= kArrowBottom;
}
} // namespace

namespace calendar {

// Qt numbers Monday 1 to Sunday 7, and % 7 turns Sunday into 0, so Sunday gives 1, Monday 2 and
// Saturday 7.
int DayOfWeekSundayFirst(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}

// month must be 1..12 because it indexes the table; the leap rule makes 2024 and 2000 leap years
// but not 1900.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

int WeekNumber(const QDate& date, int startDay, int startMonth)
{
    int year = date.year();
    // A date before this year's start falls in the week count that began in the year before.
    if (date.month() < startMonth || (date.month() == startMonth && date.day() < startDay))
        --year;
    // A start day past the month's end (31 in April) counts as its last day.
    const QDate start(year, startMonth, std::min(startDay, DaysInMonth(year, startMonth)));
    // With the start on Monday 1 Jan 2024 (Sunday-first weekday 2): 1 Jan gives 0 and week 1,
    // Sunday 7 Jan gives 6 and still week 1, and Monday 8 Jan gives 7 and week 2.
    const auto days = start.daysTo(date) + DayOfWeekSundayFirst(start) - 2;
    return static_cast<int>(days / 7) + 1; // truncates toward zero
}

} // namespace calendar

bool CalendarState::SetDate(int day, int month, int year)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    m_selected = m_initial = date;
    return true;
}

void CalendarState::SetYearStart(int day, int month)
{
    m_yearStartDay = day;
    m_yearStartMonth = month;
}

QString CalendarState::Heading(int column) const
{
    if (m_dayNames.size() != 7)
        return {};
    // The names are Monday first, so with firstDay 7 (Sunday) column 1 maps to index 6, Sunday,
    // and column 2 maps to index 0, Monday; any count other than seven names gives empty headings.
    return m_dayNames.at((column + m_firstDay - 2) % 7);
}

int CalendarState::Offset() const
{
    const QDate first(m_selected.year(), m_selected.month(), 1);
    // For Monday to Saturday, firstDay + 1 is the first column's weekday in Sunday-first
    // numbering; for Sunday (7) it is 8, and the wrap below turns dow - 8 into dow - 1. With
    // Monday first and a month that starts on a Wednesday (4), 4 - 2 gives 2 empty cells.
    const int offset = calendar::DayOfWeekSundayFirst(first) - (m_firstDay + 1);
    return offset < 0 ? offset + 7 : offset;
}

QString CalendarState::Title() const
{
    const QString year = QString::number(m_selected.year());
    if (m_view == View::Months)
        return year;
    return m_monthNames.value(m_selected.month() - 1) + u' ' + year;
}

QString CalendarState::WeekLabel(int row) const
{
    const QDate first(m_selected.year(), m_selected.month(), 1);
    const int label = calendar::WeekNumber(first, m_yearStartDay, m_yearStartMonth) + row - 1;
    // Rows that run past week 53 into the next year's first week are labelled 1.
    return label > kLastWeek ? QStringLiteral("1") : QString::number(label);
}

QString CalendarState::MonthLabel(int month) const
{
    QString name = m_monthNames.value(month - 1);
    // Only ASCII capitals are lowered; the first character is then raised by Unicode rules.
    for (QChar& c : name) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

void CalendarState::selectDay(int year, int month, int day)
{
    // The day is clamped to the month: 31 January moved one month gives 29 February 2024, and 29
    // February 2024 moved one year gives 28 February 2025.
    m_selected = QDate(year, month, std::min(day, calendar::DaysInMonth(year, month)));
}

void CalendarState::ShiftMonth(int step)
{
    // Stepping from day 1 keeps the month step whole; selectDay then puts the day back, clamped.
    const QDate month = QDate(m_selected.year(), m_selected.month(), 1).addMonths(step);
    selectDay(month.year(), month.month(), m_selected.day());
}

void CalendarState::ShiftYear(int step)
{
    selectDay(m_selected.year() + step, m_selected.month(), m_selected.day());
}

bool CalendarState::onTitle(int x, int y, const CalendarLayout& layout) const
{
    return inArrowRow(y) && x >= layout.titleLeft && x < layout.titleLeft + layout.titleWidth;
}

CalendarState::Outcome CalendarState::MouseDown(Button button, int x, int y, const CalendarLayout& layout)
{
    if (button != Button::Left)
        return Outcome::Stay;
    // The anchor is cleared on every left press, so a release can accept only after a press that
    // landed on a day cell.
    m_anchorX = m_anchorY = kNoAnchor;
    // A press outside the client area, or in its bottom 4 pixels, closes the popup without OK.
    if (x < 0 || y < 0 || x >= layout.width() || y >= layout.height() - 4)
        return Outcome::Cancel;
    // The title's extent is in client coordinates; the rest is measured past the week column.
    const bool title = onTitle(x, y, layout);
    const int k = layout.weekWidth();
    if (m_view == View::Days)
        x -= k;
    // In day view x has already lost the week column, and in month view the arrow gains it
    // instead, so the right arrow sits at the same client x in both views.
    const int rightArrow = layout.rightArrowBase() + (m_view == View::Months ? k : 0);
    if (title) {
        ToggleView();
        return Outcome::Stay;
    }
    if (inArrowRow(y) && x >= kLeftArrowFrom && x <= kLeftArrowTo) {
        m_view == View::Days ? ShiftMonth(-1) : ShiftYear(-1);
        return Outcome::Stay;
    }
    if (inArrowRow(y) && x > rightArrow && x < rightArrow + kArrowWidth) {
        m_view == View::Days ? ShiftMonth(1) : ShiftYear(1);
        return Outcome::Stay;
    }
    const int t = CalendarLayout::kTitleHeight;
    if (m_view == View::Months) {
        if (y <= t + kMonthsHeadingBelowTitle)
            return Outcome::Stay;
        // With the defaults (cellWidth 20, cellHeight 17, no week column) the columns are 37 wide
        // and the rows 30 high. A click at 80,60 gives column 2 and rowTerm 0, which is March. At
        // 80,100 rowTerm is 8, giving November. At 80,130 the sum is 15, which folds back to
        // November.
        const int column = x / (layout.width() / 4);
        const int rowTerm = std::max(0, ((y - t + 10) / ((layout.height() - t) / 4) - 1) * 4);
        int month = column + rowTerm + 1;
        if (month > 12)
            month -= 4;
        selectDay(m_selected.year(), month, m_selected.day());
        m_view = View::Days;
        return Outcome::Stay;
    }
    const int h = layout.cellHeight;
    // The title and weekday heading rows select nothing and leave no anchor.
    if (y <= h + t)
        return Outcome::Stay;
    m_anchorX = x;
    m_anchorY = y;
    const int column = std::min(6, x / layout.cellWidth);
    const int row = std::min(5, (y - t - h) / h);
    // Cells before day 1 or after the month's last day belong to the neighbouring months: with
    // Offset 2 and a 31-day previous month, row 0 column 0 gives -1, which becomes the 30th of the
    // previous month.
    int day = row * 7 + column - Offset() + 1;
    QDate month(m_selected.year(), m_selected.month(), 1);
    if (day < 1) {
        month = month.addMonths(-1);
        day += calendar::DaysInMonth(month.year(), month.month());
    } else if (day > calendar::DaysInMonth(month.year(), month.month())) {
        day -= calendar::DaysInMonth(month.year(), month.month());
        month = month.addMonths(1);
    }
    selectDay(month.year(), month.month(), day);
    return Outcome::Stay;
}

CalendarState::Outcome CalendarState::MouseUp(Button button, int x, int y, const CalendarLayout& layout)
{
    // A right release restores the initial date and closes, whatever press came before it.
    if (button == Button::Right) {
        m_selected = m_initial;
        return Outcome::Cancel;
    }
    // x is shifted as in MouseDown so the anchor and the release are compared in the same
    // coordinates.
    if (m_view == View::Days)
        x -= layout.weekWidth();
    if (m_anchorX != kNoAnchor && std::abs(x - m_anchorX) < kAcceptDistance && std::abs(y - m_anchorY) < kAcceptDistance)
        return Outcome::Accept;
    return Outcome::Stay;
}

CalendarState::Outcome CalendarState::KeyPress(Key key)
{
    const bool days = m_view == View::Days;
    switch (key) {
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
        // Arrow keys move the day only in day view, and up and down move by one week.
        if (days) {
            const int step = key == Key::Left ? -1 : key == Key::Right ? 1 : key == Key::Up ? -7 : 7;
            m_selected = m_selected.addDays(step);
        }
        return Outcome::Stay;
    case Key::PageUp:
        ShiftMonth(-1);
        return Outcome::Stay;
    case Key::PageDown:
        ShiftMonth(1);
        return Outcome::Stay;
    case Key::Space:
        ToggleView();
        return Outcome::Stay;
    case Key::Enter:
        return Outcome::Accept;
    case Key::Escape:
        // Escape restores the date the popup was opened with.
        m_selected = m_initial;
        return Outcome::Cancel;
    case Key::Other:
        break;
    }
    return Outcome::Stay;
}

} // namespace quarim
