/*
 * Tests CheckTimerLogic through a host that records each call as a string, so each test compares
 * the exact sequence of calls made during a tick. The system clock is used where dates do not
 * matter; a manual clock sets and advances the computer's time. The office's day comes from the
 * host and stays invalid unless a case sets it.
 */
#include "workstation/core/mainform/checktimer.h"

#include "testsupport/manualclock.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// The defaults describe a finished start-up, a telegram database in use, a yes answer, and a shift
// opened on 5 March 2026.
class RecordingHost : public CheckTimerLogic::Host {
public:
    void StopTimer() override { calls << "stop"; }
    void StartTimer(int intervalMs) override { calls << "start " + QString::number(intervalMs); }
    bool FirstActivationFinished() const override { return finished; }
    bool TlgDatabaseInUse() const override { return tlgInUse; }
    void ScanTlgFolders() override { calls << "scan"; }
    QString ShiftDay() const override { return shiftDay; }
    QString ShiftDateForDisplay() const override { return shiftDisplay; }
    QDate OfficeToday() override { return officeToday; }
    bool AskOpenShift(const QString& question) override
    {
        calls << "ask " + question;
        return answerYes;
    }
    void OpenWorkplaceDialog() override { calls << "workplace"; }
    void AllowScanIn() override { calls << "allow scan in"; }
    void RestoreMainMenu() override { calls << "menu"; }

    bool finished = true;
    bool tlgInUse = true;
    bool answerYes = true;
    QString shiftDay = "20260305";
    QString shiftDisplay = "05.03.2026";
    QDate officeToday; // invalid: the database cannot say
    QStringList calls;
};

// Each configured period below 500 runs at 500. The second tick's restart shows the steady period,
// and CheckPeriod must report the same value.
TEST(CheckTimer, PeriodNeverBelow500)
{
    const struct {
        int configured;
        int ticksEvery;
    } cases[] = {{100, 500}, {0, 500}, {-5, 500}, {500, 500}, {501, 501}, {4000, 4000}};
    for (const auto& c : cases) {
        RecordingHost host;
        // With no shift day, the first tick has nothing to ask.
        host.shiftDay.clear();
        const platform::SystemClock clock;
        CheckTimerLogic timer(host, clock, c.configured);
        timer.Tick();
        timer.Tick();
        EXPECT_EQ("start " + QString::number(c.ticksEvery), host.calls.last()) << c.configured;
        EXPECT_EQ(c.ticksEvery, timer.CheckPeriod());
    }
    EXPECT_EQ(300, CheckTimerLogic::kFirstTickMs);
}

TEST(CheckTimer, FirstTickAsksForANewShiftOnAnotherDayOnly)
{
    struct Case {
        const char* name;
        QDate today;
        bool answerYes;
        bool finished;
        QStringList firstTick;
    };
    // The question shows ShiftDateForDisplay and breaks its line with CR LF.
    const QString ask = "ask Текущая смена открыта 05.03.2026\r\nОткрыть смену?";
    // Before start-up has finished, a yes still opens no workplace dialog and no scan happens; on
    // the shift's own day no question is asked.
    const Case cases[] = {
        {"next day, yes",
         QDate(2026, 3, 6),
         true,
         true,
         {"stop", ask, "workplace", "allow scan in", "menu", "scan", "start 4000"}},
        {"next day, no", QDate(2026, 3, 6), false, true, {"stop", ask, "allow scan in", "menu", "scan", "start 4000"}},
        {"yes before start-up finished", QDate(2026, 3, 6), true, false, {"stop", ask, "allow scan in", "menu", "start 4000"}},
        {"shift day", QDate(2026, 3, 5), true, true, {"stop", "allow scan in", "menu", "scan", "start 4000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One second before midnight on the case's day; with the office's day invalid, the
        // computer's date decides.
        testsupport::ManualClock clock(QDateTime(c.today, QTime(23, 59, 59)));
        RecordingHost host;
        host.answerYes = c.answerYes;
        host.finished = c.finished;
        CheckTimerLogic timer(host, clock, 4000);
        timer.Tick();
        EXPECT_EQ(c.firstTick, host.calls);
        EXPECT_TRUE(timer.FirstTickDone());

        // Later ticks only scan.
        host.calls.clear();
        // A whole day later the question is not asked again: only the first tick compares dates.
        clock.advance(24 * 3600 * 1000);
        timer.Tick();
        // While start-up is unfinished, later ticks skip the scan as well.
        const QStringList later = c.finished ? QStringList{"stop", "scan", "start 4000"} : QStringList{"stop", "start 4000"};
        EXPECT_EQ(later, host.calls);
    }
}

TEST(CheckTimer, FirstTickComparesTheShiftWithTheOfficesDayNotTheComputersDate)
{
    const QString ask = "ask Текущая смена открыта 05.03.2026\r\nОткрыть смену?";
    const struct {
        const char* name;
        QDate computer;
        QDate office;
        bool asks;
    } cases[] = {
        // The office's offset puts it on the shift's day still while the computer's
        // date is the next one (or the computer's clock stepped back across midnight).
        {"office on the shift's day, computer on the next", QDate(2026, 3, 6), QDate(2026, 3, 5), false},
        {"office on the next day, computer on the shift's", QDate(2026, 3, 5), QDate(2026, 3, 6), true},
        {"office's day unknown: the computer's date", QDate(2026, 3, 6), QDate(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Half past midnight, so the two dates in each case differ by that day boundary alone.
        testsupport::ManualClock clock(QDateTime(c.computer, QTime(0, 30)));
        RecordingHost host;
        host.officeToday = c.office;
        CheckTimerLogic timer(host, clock, 4000);
        timer.Tick();
        EXPECT_EQ(c.asks, host.calls.contains(ask));
    }
}

TEST(CheckTimer, NoScansWithoutTheTelegramDatabase)
{
    RecordingHost host;
    host.tlgInUse = false;
    host.shiftDay.clear(); // no record read: nothing to ask
    const platform::SystemClock clock;
    CheckTimerLogic timer(host, clock, 4000);
    timer.Tick();
    // Without the telegram database no scan happens, but scan-in is still allowed and the menu
    // restored.
    EXPECT_EQ(QStringList({"stop", "allow scan in", "menu", "start 4000"}), host.calls);
}

} // namespace
