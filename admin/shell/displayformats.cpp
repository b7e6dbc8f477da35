/*
 * Formats dates, times and field values with the settings' format strings and separators. system()
 * fills them from the program's locale, formatSettings() packs them for FormatDateTime, and
 * formatValue picks a formatter by field type.
 */
#include "admin/shell/displayformats.h"

#include "mysqlaccess/fielddisplay.h"

#include <QDateTime>
#include <QLocale>

namespace quarim {

DisplayFormats DisplayFormats::system()
{
    // The program's locale, which the grids show their dates and numbers with.
    const mysqlaccess::TFormatSettings system = mysqlaccess::TFormatSettings::FromLocale(QLocale());
    return {system.ShortDateFormat, system.LongTimeFormat, system.DateSeparator, system.TimeSeparator};
}

mysqlaccess::TFormatSettings DisplayFormats::formatSettings() const
{
    // The values are given in TFormatSettings's order: separators first, then the two formats.
    return {DateSeparator, TimeSeparator, ShortDateFormat, LongTimeFormat};
}

QString DisplayFormats::formatDate(const QDate& date) const
{
    // Only the date part counts; midnight fills the time that the QDateTime needs.
    return mysqlaccess::FormatDateTime(ShortDateFormat, QDateTime(date, QTime(0, 0)), formatSettings());
}

QString DisplayFormats::formatTime(const QTime& time) const
{
    // Today's date only fills the QDateTime; the time format decides the text.
    return mysqlaccess::FormatDateTime(LongTimeFormat, QDateTime(QDate::currentDate(), time), formatSettings());
}

QString DisplayFormats::formatValue(const QVariant& value, mysqlaccess::TFieldType type, int scale) const
{
    // An invalid or null variant, such as an SQL NULL, shows as empty text.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case mysqlaccess::ftDate:
        return formatDate(value.toDate());
    case mysqlaccess::ftTime:
        return formatTime(value.toTime());
    case mysqlaccess::ftDateTime:
        // Date and time are formatted separately and joined with one space.
        return formatDate(value.toDate()) + QLatin1Char(' ') + formatTime(value.toDateTime().time());
    case mysqlaccess::ftFloat:
        // A DECIMAL keeps its scale ("0.70"); other fractions show as the server writes them.
        if (scale >= 0)
            return QString::number(value.toDouble(), 'f', scale);
        break;
    default:
        break;
    }
    // Other types, and floats with a negative scale, get the grid's text.
    return mysqlaccess::DisplayTextOf(type, {}, value);
}

} // namespace quarim
