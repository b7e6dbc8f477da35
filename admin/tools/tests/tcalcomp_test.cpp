/*
 * Tests the calendar component TCalComp and its popup TCalForm. Execute is driven by keys and
 * clicks, and the chosen date is read back from Day, Month and Year. PopupPosition is checked
 * against given screen rectangles, and YearStartAt's range checks are reported as error lines
 * through the ScriptedUi. The popup's size, headings and drawing are checked too.
 * dataSheetCalendar builds every calendar the same way, and executeWith queues events that reach
 * the popup only once Execute is processing events and the popup is visible.
 */
#include "admin/grid/tests/guievents.h"
#include "admin/tools/widgets/tcalcomp.h"
#include "admin/tools/widgets/tcalform.h"

#include "testsupport/scriptedui.h"
#include "testsupport/widgetclipcheck.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace quarim;

namespace {

const QStringList kDays{"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
const QStringList kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

TCalComp dataSheetCalendar(platform::UiService& ui, int day, int month, int year)
{
    TCalComp calendar(ui);
    calendar.ShowMethod = TShowMethod::smDependent;
    calendar.NameofDays = kDays;
    calendar.NameofMonths = kMonths;
    calendar.Day = day;
    calendar.Month = month;
    calendar.Year = year;
    return calendar;
}

// Runs Execute while the popup gets the given events as soon as it shows.
bool executeWith(TCalComp& calendar, const std::function<void(TCalForm&)>& events)
{
    // The zero timer fires at the first round of event processing inside Execute, and only a
    // visible TCalForm among the top-level windows gets the events.
    QTimer::singleShot(0, [&events] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TCalForm*>(window); form && form->isVisible())
                events(*form);
        }
    });
    // Execute gives true when a date is accepted by Return or a click, and false on Escape.
    return calendar.Execute();
}

} // namespace

TEST(CalCompTest, KeysAndClicksPickADate)
{
    testsupport::ScriptedUi ui;
    TCalComp calendar = dataSheetCalendar(ui, 31, 3, 2024);
    EXPECT_TRUE(executeWith(calendar, [](TCalForm& form) {
        // PageUp moves from 31 March back one month, and since February 2024 has 29 days the day
        // becomes 29.
        quarim::test::key(&form, Qt::Key_PageUp);
        quarim::test::key(&form, Qt::Key_Return);
    }));
    EXPECT_EQ(QDate(calendar.Year, calendar.Month, calendar.Day), QDate(2024, 2, 29));

    // Escape gives back the date handed in; a click on a day accepts it at once.
    EXPECT_FALSE(executeWith(calendar, [](TCalForm& form) {
        quarim::test::key(&form, Qt::Key_Down);
        quarim::test::key(&form, Qt::Key_Escape);
    }));
    EXPECT_EQ(QDate(calendar.Year, calendar.Month, calendar.Day), QDate(2024, 2, 29));
    EXPECT_TRUE(executeWith(calendar, [](TCalForm& form) {
        // February 2024 begins on a Thursday: column 5 of row 1 is the 1st.
        const CalendarLayout& layout = form.Layout();
        // The x offset lands 5 pixels into the fifth column; the y offset skips the title and one
        // row of cells.
        quarim::test::click(&form, {4 * layout.cellWidth + 5, layout.cellHeight + CalendarLayout::kTitleHeight + 5});
    }));
    EXPECT_EQ(QDate(calendar.Year, calendar.Month, calendar.Day), QDate(2024, 2, 1));

    TCalComp wrong = dataSheetCalendar(ui, 29, 2, 1900);
    // 1900 is not a leap year, so 29 February 1900 is no date and Execute throws.
    EXPECT_THROW(wrong.Execute(), std::invalid_argument);
}

TEST(CalCompTest, PlacementAndYearStartChecks)
{
    QWidget editor;
    editor.setGeometry(100, 700, 80, 20);
    editor.show();
    testsupport::ScriptedUi ui;
    TCalComp calendar = dataSheetCalendar(ui, 1, 1, 2024);
    calendar.CalLeft = 5;
    calendar.CalTop = 6;
    // With no align control, CalLeft and CalTop are returned as the position unchanged.
    EXPECT_EQ(calendar.PopupPosition({150, 130}, QRect(0, 0, 2000, 1000)), QPoint(5, 6));
    calendar.SetAlignControl(&editor);
    const QPoint corner = editor.mapToGlobal(QPoint(0, 0));
    // The popup is 130 high and the editor 20, so "below" starts at the editor's bottom and
    // "above" ends at its top.
    const QPoint below = corner + QPoint(0, 20);
    const QPoint above = corner - QPoint(0, 130);
    // Whichever side the method prefers, the popup lands wholly on the screen: a cell
    // in the first row at the screen's top edge opens its calendar below.
    const struct {
        TShowMethod method;
        QRect screen;
        QPoint expected;
    } cases[] = {
        {TShowMethod::smDependent, QRect(0, 0, 2000, 2000), below},
        {TShowMethod::smDependent, QRect(0, 0, 2000, corner.y() + 100), above},
        {TShowMethod::smTop, QRect(0, 0, 2000, 2000), above},
        {TShowMethod::smTop, QRect(0, corner.y() - 50, 2000, 2000), below},
        {TShowMethod::smBottom, QRect(0, 0, 2000, corner.y() + 100), above},
        // Neither side has room: pushed inside from the top edge.
        {TShowMethod::smTop, QRect(0, corner.y() - 10, 2000, 150), QPoint(corner.x(), corner.y() - 10)},
        // Too near the right edge: moved left.
        {TShowMethod::smDependent, QRect(0, 0, corner.x() + 100, 2000), QPoint(corner.x() - 50, below.y())},
    };
    // For the pushed-inside case the screen runs from corner.y-10 to corner.y+140, while below
    // would need corner.y+150 and above would start at corner.y-130. For the right-edge case, x
    // becomes corner.x+100-150, which is corner.x-50.
    for (const auto& c : cases) {
        calendar.ShowMethod = c.method;
        EXPECT_EQ(calendar.PopupPosition({150, 130}, c.screen), c.expected) << int(c.method) << " " << c.screen.y();
    }
    {
        auto* gone = new QWidget;
        // Deleting the align control clears it, so AlignControl reads null afterwards.
        calendar.SetAlignControl(gone);
        delete gone;
        EXPECT_EQ(calendar.AlignControl(), nullptr);
    }

    // An out-of-range day or month is refused and reported as one error line each; month 4 is
    // accepted and the start day stays 1.
    EXPECT_FALSE(calendar.YearStartAt.SetStartDay(32));
    EXPECT_FALSE(calendar.YearStartAt.SetStartMonth(0));
    EXPECT_TRUE(calendar.YearStartAt.SetStartMonth(4));
    EXPECT_EQ(calendar.YearStartAt.StartDay(), 1);
    EXPECT_EQ(ui.lines,
              (QStringList{"error\t\tInvalid day. Should be in [1..31]", "error\t\tInvalid month. Should be in [1..12]"}));
}

TEST(CalCompTest, PopupShowsItsMonthAndWeeks)
{
    testsupport::ScriptedUi ui;
    TCalComp calendar = dataSheetCalendar(ui, 15, 1, 2017);
    calendar.ShowWeeks = true;
    TCalForm form;
    // SetUp fills in a form without Execute; with weeks shown the form is eight cells wide plus
    // 10.
    calendar.SetUp(form);
    EXPECT_EQ(form.width(), 8 * form.Layout().cellWidth + 10);
    EXPECT_EQ(form.State().Heading(1), QStringLiteral("Su"));
    form.show();
    // checkWindow reports nothing for the shown popup.
    EXPECT_TRUE(testsupport::checkWindow(form, QStringLiteral("calendar")).isEmpty());
}
