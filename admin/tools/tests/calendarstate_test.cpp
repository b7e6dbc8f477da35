#include "admin/tools/calendarstate.h"

#include <QPoint>

#include <gtest/gtest.h>

using namespace quarim;
using Outcome = CalendarState::Outcome;
using Key = CalendarState::Key;
using Button = CalendarState::Button;

namespace {

const QStringList kDays{"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
const QStringList kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

CalendarState at(int day, int month, int year, int firstDay = 7)
{
    CalendarState state;
    state.SetDayNames(kDays);
    state.SetMonthNames(kMonths);
    state.SetFirstDay(firstDay);
    EXPECT_TRUE(state.SetDate(day, month, year));
    return state;
}

// The centre of grid cell (column 1..7, row 1..6) in client coordinates.
QPoint cell(const CalendarLayout& layout, int column, int row)
{
    return {layout.weekWidth() + (column - 1) * layout.cellWidth + layout.cellWidth / 2,
            row * layout.cellHeight + CalendarLayout::kTitleHeight + layout.cellHeight / 2};
}

} // namespace

TEST(CalendarTest, MonthLengthsAndWeekNumbers)
{
    EXPECT_EQ(calendar::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(calendar::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(calendar::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(calendar::DaysInMonth(2023, 4), 30);

    const struct {
        QDate date;
        int week;
    } cases[] = {
        // 2017 begins on a Sunday: 1 to 8 January are week 1.
        {{2017, 1, 1}, 1},
        {{2017, 1, 8}, 1},
        {{2017, 1, 9}, 2},
        // 2018 begins on a Monday.
        {{2018, 1, 7}, 1},
        {{2018, 1, 8}, 2},
        // 2022 begins on a Saturday.
        {{2022, 1, 2}, 1},
        {{2022, 1, 3}, 2},
        {{2022, 12, 31}, 53},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calendar::WeekNumber(c.date, 1, 1), c.week) << c.date.toString(Qt::ISODate).toStdString();
    // A year starting on 1 April counts March among the year before's weeks.
    EXPECT_EQ(calendar::WeekNumber(QDate(2024, 3, 31), 1, 4), 53);
    EXPECT_EQ(calendar::WeekNumber(QDate(2024, 4, 1), 1, 4), 1);
    // A start day past the month's end is the month's last day, never an invalid date.
    EXPECT_GT(calendar::WeekNumber(QDate(2024, 5, 1), 31, 4), 0);
}

TEST(CalendarTest, GridStartsAtTheFirstWeekdayAndLabelsItsWeeks)
{
    CalendarState sunday = at(15, 1, 2017); // begins on a Sunday
    EXPECT_EQ(sunday.Offset(), 0);
    QStringList headings;
    for (int i = 1; i <= 7; ++i)
        headings << sunday.Heading(i);
    EXPECT_EQ(headings.join(u' '), QStringLiteral("Su Mo Tu We Th Fr Sa"));
    EXPECT_EQ(at(1, 1, 2022).Offset(), 6);    // begins on a Saturday
    EXPECT_EQ(at(1, 1, 2018, 1).Offset(), 0); // Monday first, begins on a Monday
    EXPECT_EQ(at(1, 1, 2018, 1).Heading(1), QStringLiteral("Mo"));
    EXPECT_EQ(sunday.Title(), QStringLiteral("Jan 2017"));
    EXPECT_EQ(at(1, 12, 2022).WeekLabel(5), QStringLiteral("53"));
    EXPECT_EQ(at(1, 12, 2022).WeekLabel(6), QStringLiteral("1")); // 54 shows as 1
}

TEST(CalendarTest, StepsCutTheDayToTheMonth)
{
    CalendarState march = at(31, 3, 2023);
    march.KeyPress(Key::PageUp);
    EXPECT_EQ(march.Date(), QDate(2023, 2, 28));
    CalendarState leap = at(31, 3, 2024);
    leap.KeyPress(Key::PageUp);
    EXPECT_EQ(leap.Date(), QDate(2024, 2, 29));
    CalendarState feb = at(29, 2, 2000);
    feb.ShiftYear(1);
    EXPECT_EQ(feb.Date(), QDate(2001, 2, 28));
    CalendarState december = at(31, 12, 2023);
    december.KeyPress(Key::Right);
    EXPECT_EQ(december.Date(), QDate(2024, 1, 1));
    december.KeyPress(Key::Up);
    EXPECT_EQ(december.Date(), QDate(2023, 12, 25));
    EXPECT_FALSE(CalendarState().SetDate(29, 2, 1900));
}

TEST(CalendarTest, KeysCloseWithOrWithoutTheDate)
{
    CalendarState state = at(10, 5, 2024);
    state.KeyPress(Key::Down);
    EXPECT_EQ(state.KeyPress(Key::Escape), Outcome::Cancel);
    EXPECT_EQ(state.Date(), QDate(2024, 5, 10));
    state.KeyPress(Key::Down);
    EXPECT_EQ(state.KeyPress(Key::Enter), Outcome::Accept);
    EXPECT_EQ(state.Date(), QDate(2024, 5, 17));
    state.KeyPress(Key::Space);
    EXPECT_EQ(state.CurrentView(), CalendarState::View::Months);
    EXPECT_EQ(state.Title(), QStringLiteral("2024"));
    state.KeyPress(Key::Left); // no day steps in month view
    EXPECT_EQ(state.Date(), QDate(2024, 5, 17));
}

TEST(CalendarTest, ClicksSelectAcceptAndCancel)
{
    for (const bool weeks : {false, true}) {
        CalendarLayout layout;
        layout.showWeeks = weeks;
        // January 2022 begins on a Saturday: row 6, column 3 holds 1 February.
        CalendarState state = at(15, 1, 2022);
        const QPoint nextMonth = cell(layout, 3, 6);
        EXPECT_EQ(state.MouseDown(Button::Left, nextMonth.x(), nextMonth.y(), layout), Outcome::Stay);
        EXPECT_EQ(state.Date(), QDate(2022, 2, 1));
        EXPECT_EQ(state.MouseUp(Button::Left, nextMonth.x() + 3, nextMonth.y(), layout), Outcome::Accept);

        // Released 4 pixels away only selects.
        const QPoint first = cell(layout, 1, 1); // 30 January in February's grid (begins Tuesday)
        state.MouseDown(Button::Left, first.x(), first.y(), layout);
        EXPECT_EQ(state.Date(), QDate(2022, 1, 30));
        EXPECT_EQ(state.MouseUp(Button::Left, first.x() + 4, first.y(), layout), Outcome::Stay);

        // A click on the headings does nothing; the right button restores the date handed in.
        state.MouseDown(Button::Left, first.x(), layout.cellHeight + CalendarLayout::kTitleHeight, layout);
        EXPECT_EQ(state.MouseUp(Button::Right, 0, 0, layout), Outcome::Cancel);
        EXPECT_EQ(state.Date(), QDate(2022, 1, 15));
        // Outside the popup: closed without OK, the date kept.
        state.KeyPress(Key::PageDown);
        EXPECT_EQ(state.MouseDown(Button::Left, layout.width(), 30, layout), Outcome::Cancel);
        EXPECT_EQ(state.Date(), QDate(2022, 2, 15));
    }
}

TEST(CalendarTest, ArrowsTitleAndMonthView)
{
    CalendarLayout layout;
    layout.titleLeft = 50;
    layout.titleWidth = 40;
    CalendarState state = at(29, 2, 2000);
    state.MouseDown(Button::Left, 8, 5, layout); // left arrow
    EXPECT_EQ(state.Date(), QDate(2000, 1, 29));
    state.MouseDown(Button::Left, layout.rightArrowBase() + 3, 5, layout);
    EXPECT_EQ(state.Date(), QDate(2000, 2, 29));
    state.MouseDown(Button::Left, 60, 5, layout); // title
    ASSERT_EQ(state.CurrentView(), CalendarState::View::Months);
    state.MouseDown(Button::Left, layout.rightArrowBase() + 3, 5, layout);
    EXPECT_EQ(state.Date(), QDate(2001, 2, 28));
    EXPECT_EQ(state.MonthLabel(5), QStringLiteral("May"));

    // Month view: row 3, column 4 is December; the day is cut, day view returns.
    const int rowHeight = (layout.height() - CalendarLayout::kTitleHeight) / 4;
    state.MouseDown(Button::Left, 3 * (layout.width() / 4) + 5, 3 * rowHeight + CalendarLayout::kTitleHeight - 5, layout);
    EXPECT_EQ(state.Date(), QDate(2001, 12, 28));
    EXPECT_EQ(state.CurrentView(), CalendarState::View::Days);
}
