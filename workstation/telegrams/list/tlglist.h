#pragma once

#include <QString>

namespace workstation {

// The shift a telegram list shows.
struct TlgShift {
    int operId = 0;
    QString date;        // eight digits, year month day
    QString displayDate; // set only for another day's shift
    QString operName;
};

// The current shift: the operator on duty and the day of the shift's opening time.
TlgShift CurrentTlgShift(int operId, const QString& operDt, const QString& operName);

// "Просмотр телеграмм за текущую смену" for the operator's current shift, else the
// date and the operator.
QString TlgListCaption(const TlgShift& shown, const TlgShift& current);

struct TlgListFilter {
    QString mainDatabase; // [COMMON] DatabaseName
    int depart = 0;
    int number = 0;
    bool output = true;
    bool input = true;
};
// The list statement of the shift; empty when the main database name is not a
// usable identifier or the shift date is not eight digits.
QString TlgListSql(const TlgShift& shift, const TlgListFilter& filter);

} // namespace workstation
