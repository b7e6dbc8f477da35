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

// Whether a text of this format can differ between two times of one day.
bool namesTimeOfDay(const QString& format);

// The clock's texts of a time, as "hhmm", "hh:mm", "hhmmss" and "hh:mm:ss" give
// them, written digit by digit: the tick needs all four every second, and
// reading a format each time costs more than the rest of the tick's logic.
struct ClockTexts {
    QString hhmm, hhColonMm, hhmmss, hhColonMmColonSs;
};
ClockTexts clockTexts(const QTime& time);

} // namespace vorlink
