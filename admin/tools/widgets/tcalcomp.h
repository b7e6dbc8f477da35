#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

class TCalForm;

// Where the popup opens against its align control: above, below, or below
// unless it would leave the screen.
enum class TShowMethod { smTop, smBottom, smDependent };
enum class TStartDay { sdSunday, sdMonday, sdTuesday, sdWednesday, sdThursday, sdFriday, sdSaturday };

// The day week 1 of a year begins on; out-of-range values are refused with a box.
class TYearStartAt {
public:
    explicit TYearStartAt(platform::UiService& ui)
        : m_ui(ui)
    {
    }
    int StartDay() const { return m_startDay; }
    int StartMonth() const { return m_startMonth; }
    bool SetStartDay(int day);
    bool SetStartMonth(int month);

private:
    platform::UiService& m_ui;
    int m_startDay = 1;
    int m_startMonth = 1;
};

// The date picker: set the date (and an align control), call Execute; on true
// Day, Month and Year hold the picked date. They receive the popup's date
// whatever the outcome.
class TCalComp {
public:
    // ui: where a refused year start is reported.
    explicit TCalComp(platform::UiService& ui);

    int Day = 0;
    int Month = 0;
    int Year = 0;
    int CalTop = 0;
    int CalLeft = 0;
    QColor Color;
    QColor TextColor = Qt::black;
    QColor SelectColor;
    QColor InversColor = Qt::white;
    QColor WeekendColor = Qt::black;
    QFont Font;
    TShowMethod ShowMethod = TShowMethod::smTop;
    QStringList NameofDays;   // Monday first, at most 2 characters each
    QStringList NameofMonths; // at most 3 characters each
    bool ShowWeeks = false;
    TStartDay Firstday = TStartDay::sdSunday;
    TYearStartAt YearStartAt;

    // Forgotten by itself when the control is destroyed.
    void SetAlignControl(QWidget* control) { m_alignControl = control; }
    QWidget* AlignControl() const { return m_alignControl; }

    // False when cancelled; throws std::invalid_argument when Day, Month and Year form no date.
    bool Execute();
    // Where the popup of this size goes (screen coordinates), wholly on the screen.
    QPoint PopupPosition(const QSize& popup, const QRect& screen) const;
    // The form Execute shows, built and set up but not shown; for callers and tests.
    void SetUp(TCalForm& form) const;

private:
    QPointer<QWidget> m_alignControl;
};

// 1 Monday … 7 Sunday, as the popup counts the first weekday.
int FirstDayNumber(TStartDay day);

} // namespace quarim
