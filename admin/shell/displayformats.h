#pragma once

#include "mysqlaccess/dataset/dbtypes.h"
#include "mysqlaccess/utils/formatdatetime.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

namespace quarim {

// How the program shows dates and times: every conversion goes through the one
// instance the settings hold (TAdminSettings::Display). Formats use FormatDateTime's
// classic codes; in them "/" stands for the date separator and ":" for the time
// separator.
struct DisplayFormats {
    QString ShortDateFormat;
    QString LongTimeFormat;
    QChar DateSeparator;
    QChar TimeSeparator;

    // The program's formats, from its locale: the grid's dates read the same.
    static DisplayFormats system();
    mysqlaccess::TFormatSettings formatSettings() const;
    QString formatDate(const QDate& date) const;
    QString formatTime(const QTime& time) const;
    // A field's value as a report shows it: dates and times as above, a DECIMAL
    // with its column's scale (scale < 0: not a DECIMAL), anything else as a grid.
    QString formatValue(const QVariant& value, mysqlaccess::TFieldType type, int scale) const;
};

} // namespace quarim
