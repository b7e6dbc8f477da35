/*
 * Runs the main window's check timer through a Host. Each Tick stops the timer and runs the
 * one-time first check on its first call. It then clamps the period, scans the telegram folders
 * once the database is in use and the first activation is done, and restarts the timer.
 */
#include "workstation/core/mainform/checktimer.h"

#include "platform/clock.h"

namespace workstation {

CheckTimerLogic::CheckTimerLogic(Host& host, const platform::Clock& clock, int checkPeriodMs)
    : m_host(host)
    , m_clock(clock)
    , m_checkPeriod(checkPeriodMs)
{
}

QString CheckTimerLogic::DayText(const QDate& date)
{
    // Zero-padded, so year 7, month 3, day 5 gives "00070305". This is the form ShiftDay is
    // compared in as plain text.
    return QString::asprintf("%04d%02d%02d", date.year(), date.month(), date.day());
}

QString CheckTimerLogic::ShiftQuestion(const QString& shiftDateForDisplay)
{
    return QStringLiteral("Текущая смена открыта ") + shiftDateForDisplay + QStringLiteral("\r\nОткрыть смену?");
}

void CheckTimerLogic::Tick()
{
    m_host.StopTimer();
    if (!m_firstTickDone)
        FirstCheckTick();
    // A period of 200 ms becomes 500, and the clamped value is stored.
    m_checkPeriod = ClampedPeriod(m_checkPeriod);
    if (m_host.TlgDatabaseInUse() && m_host.FirstActivationFinished())
        m_host.ScanTlgFolders();
    m_host.StartTimer(m_checkPeriod);
}

void CheckTimerLogic::FirstCheckTick()
{
    m_firstTickDone = true;
    const QString shiftDay = m_host.ShiftDay();
    // The shift's day is the office's: the computer's own date may stand on another
    // day (its zone, or a clock stepped back across midnight).
    const QDate officeToday = m_host.OfficeToday();
    const QString today = DayText(officeToday.isValid() ? officeToday : m_clock.now().date());
    // An empty shift day means unknown, so no question is asked.
    if (!shiftDay.isEmpty() && today != shiftDay) {
        if (m_host.AskOpenShift(ShiftQuestion(m_host.ShiftDateForDisplay())) && m_host.FirstActivationFinished())
            m_host.OpenWorkplaceDialog();
    }
    m_host.AllowScanIn();
    m_host.RestoreMainMenu();
}

} // namespace workstation
