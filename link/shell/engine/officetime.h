#pragma once

#include <QDateTime>
#include <QString>

namespace vorlink {

// Office time: the computer's local time minus the [OTHER] CorrectTimeTZ hours.
QDateTime officeTime(const QDateTime& localNow, int correctTimeTZ);

// A date and time written in the settings' date format language ("mmdd",
// "yymmdd", "hh:nn:ss"): y/yy/yyyy, m/mm/mmm/mmmm (minutes when the letter before
// was an hour),
// d/dd/ddd/dddd, h/hh, n/nn, s/ss, z/zzz, text in quotes, anything else as is.
QString formatDateTimeText(const QString& format, const QDateTime& time);

} // namespace vorlink
