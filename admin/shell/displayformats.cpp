#include "admin/shell/displayformats.h"

namespace quarim {

DisplayFormats DisplayFormats::system()
{
    const mysqlaccess::TFormatSettings system = mysqlaccess::TFormatSettings::System();
    return {system.ShortDateFormat, system.LongTimeFormat, system.DateSeparator, system.TimeSeparator};
}

mysqlaccess::TFormatSettings DisplayFormats::formatSettings() const
{
    return {DateSeparator, TimeSeparator, ShortDateFormat, LongTimeFormat};
}

QString DisplayFormats::formatDate(const QDate& date) const
{
    return mysqlaccess::FormatDateTime(ShortDateFormat, QDateTime(date, QTime(0, 0)), formatSettings());
}

QString DisplayFormats::formatTime(const QTime& time) const
{
    return mysqlaccess::FormatDateTime(LongTimeFormat, QDateTime(QDate::currentDate(), time), formatSettings());
}

DisplayFormats& displayFormats()
{
    static DisplayFormats formats = DisplayFormats::system();
    return formats;
}

} // namespace quarim
