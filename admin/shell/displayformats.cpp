#include "admin/shell/displayformats.h"

#include <QLocale>

namespace quarim {
namespace {

// The first character of a format that is no format letter: its separator.
QChar separatorOf(const QString& format, QChar fallback)
{
    for (const QChar c : format)
        if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('\''))
            return c;
    return fallback;
}

// The format with its own separator written as the placeholder.
QString withPlaceholder(QString format, QChar separator, QChar placeholder)
{
    return format.replace(separator, placeholder);
}

} // namespace

DisplayFormats DisplayFormats::system()
{
    const QLocale locale = QLocale::system();
    DisplayFormats formats;
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    const QString time = locale.timeFormat(QLocale::LongFormat);
    formats.DateSeparator = separatorOf(date, QLatin1Char('/'));
    formats.TimeSeparator = separatorOf(time, QLatin1Char(':'));
    formats.ShortDateFormat = withPlaceholder(date, formats.DateSeparator, QLatin1Char('/'));
    formats.LongTimeFormat = withPlaceholder(time, formats.TimeSeparator, QLatin1Char(':'));
    return formats;
}

QString DisplayFormats::formatDate(const QDate& date) const
{
    QString format = ShortDateFormat;
    format.replace(QLatin1Char('/'), DateSeparator);
    return QLocale::system().toString(date, format);
}

QString DisplayFormats::formatTime(const QTime& time) const
{
    QString format = LongTimeFormat;
    format.replace(QLatin1Char(':'), TimeSeparator);
    return QLocale::system().toString(time, format);
}

DisplayFormats& displayFormats()
{
    static DisplayFormats formats = DisplayFormats::system();
    return formats;
}

} // namespace quarim
