#pragma once

#include <QString>

namespace workstation {

// The fallbacks of a failed read of the workplace record.
namespace operfallback {
inline const QString kNoDate = QStringLiteral("no_date");
inline const QString kOperName = QStringLiteral("unknown");
} // namespace operfallback

// The operator on duty and the workplace's printer as the telegram rows and
// printouts record them; the fallbacks stand while no record could be read.
struct OperatorOnDuty {
    int id = 0;
    QString operDt = operfallback::kNoDate; // "YYYYMMDDhhmmss" of the shift's opening, as stored
    QString name = operfallback::kOperName;
    int printerType = 0;  // 0: raw printing to the port, else the system printer
    int printerIndex = 0; // 1-based among the installed printers
    QString shiftDay;     // "YYYYMMDD": the office's day of the shift's opening
};

// The workplace and operator record of the main window, readable by the payments,
// telegram and report windows. Fallbacks stand in while no row could be read.
struct OperInfo {
    int operId = 0;
    QString operDt;      // "YYYYMMDDhhmmss" of the shift's start, as stored: the key of its rows
    QString operD;       // "YYYYMMDD": the office's day of that start, the shift's day
    QString operDFormat; // "DD.MM.YYYY" of the same day
    QString operName;
    int cashSection = 0;
    QString cashOperPassword;
    int cashOperNumber = 0;
    QString cashAdminPassword;
    int printerType = 0;
    int printerIndex = 0;
    int smenaNumber = 0;
    QString mphonePrefix;
};

// The workplace and operator record: its reads at start-up, the shift state in the
// status bar and the shift day the first check tick compares with. The null object
// reads nothing and knows no shift day, so no new shift is ever asked about.
class WorkplacePort {
public:
    virtual ~WorkplacePort() = default;
    // False when "SELECT mphone_prefix FROM config" failed.
    virtual bool ReadPhonePrefix() { return true; }
    // False when the workplace row could not be read (the reader's own box and
    // fallbacks are its business).
    virtual bool ReadOperInfo() { return true; }
    // The fallbacks of a failed read; with the administrator password too when
    // the first activation asks.
    virtual void SetOperInfoFallbacks(bool withAdminPassword) { (void)withAdminPassword; }
    virtual void ShowShiftState() {}
    // Whether the status bar shows the shift closed: a Z report has nothing to close.
    virtual bool ShiftShownClosed() const { return false; }
    // "YYYYMMDD" of the operator's shift; empty while no record was read, and
    // then nothing is asked about a new shift.
    virtual QString ShiftDay() const { return {}; }
    virtual QString ShiftDateForDisplay() const { return {}; }
    virtual OperatorOnDuty Operator() const { return {}; }
};

} // namespace workstation
