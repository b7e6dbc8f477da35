#pragma once

#include <QDate>
#include <QString>

namespace workstation {

// Which payments belong to a shift: the shift's own rows (its register, workplace and
// number), never those of a day re-derived from their stored times. That day moves
// with the office's offset and cuts a shift that runs past the office's midnight.
// `alias` names the payments table as the statement does ("temp_payments"; empty: none).
// A cash id 0 (no register identified) takes every register's.
QString ShiftPaymentsSql(const QString& alias, int cashId, int depart, int number, int shiftNumber);

// The payments of a day's shifts: the shifts whose rows keep that day, whatever the
// stored times of their payments read on the office's clock today. "false" for an
// invalid day. `mainDatabase` names the database of the shift rows.
QString DayShiftPaymentsSql(const QString& alias, int cashId, int depart, int number, const QDate& day,
                            const QString& mainDatabase);

} // namespace workstation
