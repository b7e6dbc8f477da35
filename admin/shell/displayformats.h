#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace quarim {

// How the program shows dates and times: every conversion goes through the one
// instance displayFormats(). Formats use Qt's format letters; in them "/" stands
// for the date separator and ":" for the time separator.
struct DisplayFormats {
    QString ShortDateFormat;
    QString LongTimeFormat;
    QChar DateSeparator;
    QChar TimeSeparator;

    // The system's formats, from its locale.
    static DisplayFormats system();
    QString formatDate(const QDate& date) const;
    QString formatTime(const QTime& time) const;
};

DisplayFormats& displayFormats();

} // namespace quarim
