#pragma once

#include "mysqlaccess/utils/formatdatetime.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace quarim {

// How the program shows dates and times: every conversion goes through the one
// instance displayFormats(). Formats use FormatDateTime's classic codes; in them
// "/" stands for the date separator and ":" for the time separator.
struct DisplayFormats {
    QString ShortDateFormat;
    QString LongTimeFormat;
    QChar DateSeparator;
    QChar TimeSeparator;

    // The system's formats, from its locale.
    static DisplayFormats system();
    mysqlaccess::TFormatSettings formatSettings() const;
    QString formatDate(const QDate& date) const;
    QString formatTime(const QTime& time) const;
};

DisplayFormats& displayFormats();

} // namespace quarim
