#pragma once

#include <QDateTime>
#include <QString>

// Conversions between MySQL's date, time and number texts and the dataset's values.

// A moment as the dataset keeps it: the day number (1 January of year 1 is day 1)
// and the milliseconds since midnight. A Date of 0 means "no valid date".
// The Julian day of 1 January of year 1, day 1 of a time stamp.
inline const qint64 kJulianDayOfDayOne = QDate(1, 1, 1).toJulianDay();

struct TTimeStamp {
    int Time = 0;
    int Date = 0;
    friend bool operator==(const TTimeStamp&, const TTimeStamp&) = default;
};

constexpr int kMSecsPerDay = 24 * 60 * 60 * 1000;

// false when the parts do not make a valid date (years 1 to 9999) or time.
bool TryEncodeDate(int year, int month, int day, int& dayNumber);
bool TryEncodeTime(int hour, int minute, int second, int msec, int& msecsOfDay);

// Year, month and day are words 1 to 3 (separated by any of "-/\.: "), a zero part
// counting as 1; a date that does not exist gives date and time 0.
TTimeStamp MySQLDateToTimeStamp(const QString& text);
// Hour, minute and second; a time the day cannot hold (TIME allows 24:00:00 and
// more) gives time 0.
TTimeStamp MySQLTimeToTimeStamp(const QString& text);
// A date and a time separated by a blank.
TTimeStamp MySQLDateTimeToTimeStamp(const QString& text);
// A TIMESTAMP value: the 14-digit form YYYYMMDDHHMMSS of old servers, or the
// "YYYY-MM-DD HH:MM:SS" form current servers send.
TTimeStamp MySQLTimestampToTimeStamp(const QString& text);

double TimeStampToMSecs(const TTimeStamp& stamp);
TTimeStamp MSecsToTimeStamp(double msecs);
// Invalid QDateTime for a time stamp without a valid date.
QDateTime TimeStampToDateTime(const TTimeStamp& stamp);
TTimeStamp DateTimeToTimeStamp(const QDateTime& dateTime);

// Number texts with '.' as the decimal separator whatever the locale. StrToFloatDot
// takes blanks around the number and raises EConvertError for anything else.
double StrToFloatDot(const QString& text);
// The shortest text that reads back as the same value: fixed notation for up to 15
// integer digits and down to 0.00001, otherwise like 1.5E-7 or 1E20.
QString FloatToStrDot(double value);
// The shortest text that reads back as the same single-precision (FLOAT) value, from
// the exact double text of it (the server's own text of a FLOAT has six digits, too
// few to read back); the text itself when it is no number. The server reads it as a
// double, so the float's shortest text is kept only where that double lies within
// the float range and narrows to the same float; otherwise the double's own text.
QByteArray ShortestFloatText(QByteArrayView doubleText);
QByteArray ShortestFloatText(float value);
// The exact double text of the single-precision value a number text stands for, as
// a FLOAT column compares with it; the text itself when it is no number.
QByteArray DoubleTextOfFloat(QByteArrayView text);
