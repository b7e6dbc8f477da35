#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace quarim {

// Calendar arithmetic of the date popup.
namespace calendar {
// 1 Sunday … 7 Saturday.
int DayOfWeekSundayFirst(const QDate& date);
int DaysInMonth(int year, int month);
// Weeks change on Mondays; week 1 is the Monday-to-Sunday week holding the
// year start (startDay.startMonth of the date's year, or the year before).
int WeekNumber(const QDate& date, int startDay, int startMonth);
} // namespace calendar

// The popup's measures in pixels; the window fills them from its font.
struct CalendarLayout {
    static constexpr int kTitleHeight = 16;
    static constexpr int kWeekColumnWidth = 20;

    int cellWidth = 20;
    int cellHeight = 17;
    bool showWeeks = false;
    // The title text's horizontal extent in client coordinates.
    int titleLeft = 0;
    int titleWidth = 0;

    int weekWidth() const { return showWeeks ? kWeekColumnWidth : 0; }
    int width() const { return (showWeeks ? 8 : 7) * cellWidth + 10; }
    int height() const { return 7 * cellHeight + 20; }
    // The x of the right arrow's left corner before the week column is added.
    int rightArrowBase() const { return (cellWidth / 2) * 13; }
};

// What the popup holds between its events: the selected and the initial date,
// the view and the mouse-down anchor. Mouse and key handlers answer whether the
// popup stays open, closes with OK or closes without.
class CalendarState {
public:
    enum class View { Days, Months };
    enum class Outcome { Stay, Accept, Cancel };
    enum class Button { Left, Right, Other };
    enum class Key { Left, Right, Up, Down, PageUp, PageDown, Space, Enter, Escape, Other };
    static constexpr int kNoAnchor = 32767;

    // Sets the selected and the initial date; an invalid date is refused.
    bool SetDate(int day, int month, int year);
    QDate Date() const { return m_selected; }
    QDate InitialDate() const { return m_initial; }
    View CurrentView() const { return m_view; }

    // 1 Monday … 7 Sunday: the weekday of the first grid column.
    void SetFirstDay(int firstDay) { m_firstDay = firstDay; }
    int FirstDay() const { return m_firstDay; }
    void SetYearStart(int day, int month);
    void SetMonthNames(const QStringList& names) { m_monthNames = names; }
    // The seven names, Monday first; headings start at the first weekday.
    void SetDayNames(const QStringList& names) { m_dayNames = names; }
    QString Heading(int column) const; // column 1..7

    // Cells before day 1 in the grid (0..6).
    int Offset() const;
    // "Jan 2024" in day view, "2024" in month view.
    QString Title() const;
    // The week label of grid row 1..6.
    QString WeekLabel(int row) const;
    // The twelve names with A..Z lowered and the first character raised.
    QString MonthLabel(int month) const;

    void ShiftMonth(int step);
    void ShiftYear(int step);
    void ToggleView() { m_view = m_view == View::Days ? View::Months : View::Days; }

    Outcome MouseDown(Button button, int x, int y, const CalendarLayout& layout);
    Outcome MouseUp(Button button, int x, int y, const CalendarLayout& layout);
    Outcome KeyPress(Key key);

private:
    void selectDay(int year, int month, int day);
    bool onTitle(int x, int y, const CalendarLayout& layout) const;

    QDate m_selected = QDate::currentDate();
    QDate m_initial = m_selected;
    View m_view = View::Days;
    int m_firstDay = 7;
    int m_yearStartDay = 1;
    int m_yearStartMonth = 1;
    QStringList m_dayNames;
    QStringList m_monthNames;
    int m_anchorX = kNoAnchor;
    int m_anchorY = kNoAnchor;
};

} // namespace quarim
