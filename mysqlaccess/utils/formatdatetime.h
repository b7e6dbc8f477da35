#pragma once

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace mysqlaccess {

// How dates and times are written by FormatDateTime: the program's settings fill
// it (separators and the short date and long time formats); the default follows
// the system's locale.
struct TFormatSettings {
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("m/d/yyyy");
    QString LongTimeFormat = QStringLiteral("h:nn:ss");

    static TFormatSettings System();
    // The formats of that locale (System() is those of the operating system's).
    static TFormatSettings FromLocale(const QLocale& locale);
};

// Formats with the classic date-time codes, letters in either case: d dd ddd dddd
// ddddd (short date) dddddd, m mm mmm mmmm (minutes right after h or before s),
// yy yyyy, h hh, n nn, s ss, z zzz, t (short time) tt (long time), c (short date and
// long time), am/pm a/p ampm; "/" and ":" give the separators; text in single or
// double quotes is copied.
QString FormatDateTime(const QString& format, const QDateTime& time, const TFormatSettings& settings);

} // namespace mysqlaccess
