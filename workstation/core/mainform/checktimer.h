#pragma once

#include "platform/clock.h"

#include <QDate>
#include <QString>

namespace workstation {

// The main window's check timer: a first tick 300 ms after the creation event,
// then one every check period (never faster than 500 ms). The first tick asks
// whether to open a new shift, allows the scan of received telegrams and puts the
// main menu back; every tick after the first activation scans the telegram folders.
class CheckTimerLogic {
public:
    static constexpr int kFirstTickMs = 300;
    static constexpr int kShortestPeriodMs = 500;

    class Host {
    public:
        virtual ~Host() = default;
        virtual void StopTimer() = 0;
        virtual void StartTimer(int intervalMs) = 0;
        virtual bool FirstActivationFinished() const = 0;
        virtual bool TlgDatabaseInUse() const = 0;
        virtual void ScanTlgFolders() = 0;
        virtual QString ShiftDay() const = 0; // "YYYYMMDD"; empty: unknown
        virtual QString ShiftDateForDisplay() const = 0;
        // The office's day now (the server's clock on the office's offset), the day
        // every shift and report counts by; invalid when the database cannot say.
        virtual QDate OfficeToday() = 0;
        // Yes/No with the application title; true on Yes.
        virtual bool AskOpenShift(const QString& question) = 0;
        virtual void OpenWorkplaceDialog() = 0;
        virtual void AllowScanIn() = 0;
        virtual void RestoreMainMenu() = 0;
    };

    // clock says the day the first tick compares with the shift's where the office's
    // day cannot be read.
    CheckTimerLogic(Host& host, const platform::Clock& clock, int checkPeriodMs);

    // Timer_CheckTimer: one tick; the timer is stopped while it works.
    void Tick();
    void FirstCheckTick();

    bool FirstTickDone() const { return m_firstTickDone; }
    int CheckPeriod() const { return m_checkPeriod; }
    void SetCheckPeriod(int periodMs) { m_checkPeriod = periodMs; }

    static int ClampedPeriod(int periodMs) { return periodMs <= kShortestPeriodMs ? kShortestPeriodMs : periodMs; }
    // "%04d%02d%02d" of the date.
    static QString DayText(const QDate& date);
    static QString ShiftQuestion(const QString& shiftDateForDisplay);

private:
    Host& m_host;
    const platform::Clock& m_clock;
    int m_checkPeriod;
    bool m_firstTickDone = false;
};

} // namespace workstation
