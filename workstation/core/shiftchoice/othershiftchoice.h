#pragma once

#include <QString>

namespace workstation {

// What the other-shift dialog returns: a shift number (kinds 0 and 2) or an operator id,
// the day as "yyyymmdd" and "dd.mm.yyyy", and the operator's name. The program
// keeps one (CoreServices::otherShift): the values outlive the dialog and keep
// their last values between uses, whichever window opened it.
struct OtherShiftChoice {
    int number = 0;
    QString dateKey;
    QString displayDate;
    QString operName;
    int cashId = 0; // the shift's register; 0: none (a shift of payments without a register)
};

} // namespace workstation
