#include "admin/tools/widgets/tcalcomp.h"

#include "admin/tools/widgets/tcalform.h"
#include "platform/uiservice.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QPalette>
#include <QScreen>

#include <stdexcept>

namespace quarim {

bool TYearStartAt::SetStartDay(int day)
{
    if (day < 1 || day > 31) {
        platform::ui().messageBox(QString(), QStringLiteral("Invalid day. Should be in [1..31]"), platform::MsgIcon::Error);
        return false;
    }
    m_startDay = day;
    return true;
}

bool TYearStartAt::SetStartMonth(int month)
{
    if (month < 1 || month > 12) {
        platform::ui().messageBox(QString(), QStringLiteral("Invalid month. Should be in [1..12]"), platform::MsgIcon::Error);
        return false;
    }
    m_startMonth = month;
    return true;
}

int FirstDayNumber(TStartDay day)
{
    return day == TStartDay::sdSunday ? 7 : static_cast<int>(day);
}

TCalComp::TCalComp()
    : Color(QApplication::palette().color(QPalette::Button))
    , SelectColor(QApplication::palette().color(QPalette::Highlight))
{
    const QDate today = QDate::currentDate();
    Day = today.day();
    Month = today.month();
    Year = today.year();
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

QPoint TCalComp::PopupPosition(const QSize& popup, int screenHeight) const
{
    if (!m_alignControl)
        return {CalLeft, CalTop};
    const QPoint corner = m_alignControl->mapToGlobal(QPoint(0, 0));
    const int above = corner.y() - popup.height();
    const int below = corner.y() + m_alignControl->height();
    switch (ShowMethod) {
    case TShowMethod::smTop:
        return {corner.x(), above};
    case TShowMethod::smBottom:
        return {corner.x(), below};
    case TShowMethod::smDependent:
        break;
    }
    return {corner.x(), below + popup.height() > screenHeight ? above : below};
}

bool TCalComp::Execute()
{
    TCalForm form;
    SetUp(form);
    const QScreen* screen = m_alignControl ? m_alignControl->screen() : QGuiApplication::primaryScreen();
    form.move(PopupPosition(form.size(), screen ? screen->geometry().height() : 0));
    const bool accepted = form.exec() == QDialog::Accepted;
    const QDate date = form.GetDate();
    Day = date.day();
    Month = date.month();
    Year = date.year();
    return accepted;
}

} // namespace quarim
