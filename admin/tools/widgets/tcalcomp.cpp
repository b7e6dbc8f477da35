/*
 * Date picker settings and their popup. The constructor takes today's date, the palette's colors
 * and the locale's short day and month names. Execute builds a TCalForm, copies every setting into
 * it through SetUp, places it with PopupPosition on the align control's screen, runs it modally
 * and then writes the form's date back whatever the outcome. TYearStartAt checks each year-start
 * value on its own and reports refusals through the UI service, leaving the old value in place.
 */
#include "admin/tools/widgets/tcalcomp.h"

#include "admin/tools/widgets/tcalform.h"
#include "platform/uiservice.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QPalette>
#include <QScreen>

#include <algorithm>

#include <stdexcept>

namespace quarim {

bool TYearStartAt::SetStartDay(int day)
{
    // Only the range is checked, not the month: day 31 with month 2 is accepted.
    if (day < 1 || day > 31) {
        m_ui.messageBox(QString(), QStringLiteral("Invalid day. Should be in [1..31]"), platform::MsgIcon::Error);
        return false;
    }
    m_startDay = day;
    return true;
}

bool TYearStartAt::SetStartMonth(int month)
{
    if (month < 1 || month > 12) {
        m_ui.messageBox(QString(), QStringLiteral("Invalid month. Should be in [1..12]"), platform::MsgIcon::Error);
        return false;
    }
    m_startMonth = month;
    return true;
}

int FirstDayNumber(TStartDay day)
{
    // The enum counts Sunday 0 through Saturday 6, so Monday to Saturday cast straight to 1..6 and
    // Sunday alone is mapped to 7.
    return day == TStartDay::sdSunday ? 7 : static_cast<int>(day);
}

TCalComp::TCalComp(platform::UiService& ui)
    : Color(QApplication::palette().color(QPalette::Button))
    , SelectColor(QApplication::palette().color(QPalette::Highlight))
    , YearStartAt(ui)
{
    const QDate today = QDate::currentDate();
    Day = today.day();
    Month = today.month();
    Year = today.year();
    // The default locale is used; dayName counts 1 as Monday, so the list is Monday first, cut to
    // 2 characters, and month names are cut to 3.
    const QLocale locale;
    for (int day = 1; day <= 7; ++day)
        NameofDays << locale.dayName(day, QLocale::ShortFormat).left(2);
    for (int month = 1; month <= 12; ++month)
        NameofMonths << locale.monthName(month, QLocale::ShortFormat).left(3);
}

void TCalComp::SetUp(TCalForm& form) const
{
    form.setFont(Font);
    form.SetDayNames(NameofDays);
    form.SetMonthNames(NameofMonths);
    // An impossible date throws before the week start, colors, layout or year start are applied.
    if (!form.SetDate(Day, Month, Year))
        throw std::invalid_argument("Invalid argument to date encode");
    form.SetFirstDay(FirstDayNumber(Firstday));
    form.SetColors(TextColor, SelectColor, WeekendColor, InversColor);
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, Color);
    form.setPalette(palette);
    form.SetLayout(ShowWeeks);
    form.SetYearStart(YearStartAt.StartDay(), YearStartAt.StartMonth());
}

QPoint TCalComp::PopupPosition(const QSize& popup, const QRect& screen) const
{
    // Without an align control the stored CalLeft and CalTop are used as they are, not fitted to
    // the screen.
    if (!m_alignControl)
        return {CalLeft, CalTop};
    const QPoint corner = m_alignControl->mapToGlobal(QPoint(0, 0));
    const int above = corner.y() - popup.height();
    const int below = corner.y() + m_alignControl->height();
    const bool fitsAbove = above >= screen.top();
    // A QRect's bottom is inclusive, hence the +1. Example: screen height 768 (bottom 767),
    // control top at 700 and 20 high, popup 150 high: above = 550 fits, below = 720 and 720 + 150
    // = 870 exceeds 768, so even smBottom opens above, at 550.
    const bool fitsBelow = below + popup.height() <= screen.bottom() + 1;
    // The method says which side comes first; a side the popup does not fit on gives
    // way to the other, so the calendar is never cut by a screen edge (a date in the
    // first row of a grid at the top of the screen opens below it).
    int top = below;
    switch (ShowMethod) {
    case TShowMethod::smTop:
        top = fitsAbove || !fitsBelow ? above : below;
        break;
    case TShowMethod::smBottom:
    case TShowMethod::smDependent:
        top = fitsBelow || !fitsAbove ? below : above;
        break;
    }
    // The upper bound never falls below the lower one, as std::clamp requires; a popup wider or
    // taller than the screen then sits at the left or top edge.
    const int left = std::clamp(corner.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - popup.width()));
    return {left, std::clamp(top, screen.top(), std::max(screen.top(), screen.bottom() + 1 - popup.height()))};
}

bool TCalComp::Execute()
{
    TCalForm form;
    SetUp(form);
    // With no screen known, a huge rectangle lets the position through almost unchanged.
    const QScreen* screen = m_alignControl ? m_alignControl->screen() : QGuiApplication::primaryScreen();
    form.move(PopupPosition(form.size(), screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20)));
    const bool accepted = form.exec() == QDialog::Accepted;
    // The date is copied even on cancel, so callers must check the returned flag.
    const QDate date = form.GetDate();
    Day = date.day();
    Month = date.month();
    Year = date.year();
    return accepted;
}

} // namespace quarim
