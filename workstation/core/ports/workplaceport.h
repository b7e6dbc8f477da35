#pragma once

#include <QString>

namespace workstation {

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
    // "YYYYMMDD" of the operator's shift; empty while no record was read, and
    // then nothing is asked about a new shift.
    virtual QString ShiftDay() const { return {}; }
    virtual QString ShiftDateForDisplay() const { return {}; }
};

} // namespace workstation
