/*
 * Formats a date and time from the classic codes (d, m, y, h, n, s, z, t, c, am/pm, '/' and ':'),
 * taking separators and the short date and long time formats from TFormatSettings. FromLocale
 * derives those settings by rewriting Qt's locale formats into the same codes. FormatDateTime runs
 * a Formatter over the format, and c, t and five or more d's run it again, one level deep, on the
 * settings' formats. Quoted text is copied, and day and month names come from the C locale.
 */
#include "mysqlaccess/utils/formatdatetime.h"

#include <QLocale>

namespace mysqlaccess {
namespace {

// A Qt locale format turned into the classic codes: minutes are "n", the am/pm
// marker is "ampm"; the locale's separators become the placeholders.
QString classicFormat(const QString& qtFormat, QChar dateSeparator, QChar timeSeparator, bool time)
{
    QString out;
    for (int i = 0; i < qtFormat.size(); ++i) {
        const QChar c = qtFormat.at(i);
        // In a time format every m is a minute, since Qt writes minutes as m; in a date format it
        // stays a month.
        if (time && c == QLatin1Char('m')) {
            out += QLatin1Char('n');
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // Qt's AP or ap is one marker, so both letters become the single ampm code.
            if (i + 1 < qtFormat.size() && qtFormat.at(i + 1).toLower() == QLatin1Char('p'))
                ++i;
            out += QStringLiteral("ampm");
        } else if (c == dateSeparator && !c.isLetter()) {
            // Separators become the classic placeholders so FormatDateTime can put the settings'
            // own separator back; a letter is never taken as one.
            out += QLatin1Char('/');
        } else if (c == timeSeparator && !c.isLetter()) {
            out += QLatin1Char(':');
        } else {
            out += c.toLower();
        }
    }
    return out;
}

// Returns the first character that is not a letter, space or quote: for "dd.MM.yyyy" that is '.'.
// A format of letters only gets the fallback.
QChar firstSeparator(const QString& format, QChar fallback)
{
    for (const QChar c : format)
        if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('\''))
            return c;
    return fallback;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

class Formatter {
public:
    Formatter(const QDateTime& time, const TFormatSettings& settings)
        : m_date(time.date())
        , m_time(time.time())
        , m_settings(settings)
    {
    }

    // Walks the format left to right, taking each code together with its run of repeated letters.
    // Depth is 0 at the top and 1 inside a nested format, where c, t and the long d runs write
    // nothing, so a settings format holding them cannot recurse.
    QString run(const QString& format, int depth)
    {
        QString out;
        const int n = static_cast<int>(format.size());
        // Set by an h code, so that an m right after the hour is read as minutes.
        bool lastWasHour = false;
        int i = 0;
        const auto count = [&](QChar letter) {
            int k = i;
            while (k < n && format.at(k).toLower() == letter)
                ++k;
            return k - i;
        };
        while (i < n) {
            const QChar c = format.at(i);
            const QChar lower = c.toLower();
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                // Text between matching quotes is copied as it is; an unclosed quote runs to the
                // end.
                const int end = static_cast<int>(format.indexOf(c, i + 1));
                const int stop = end < 0 ? n : end;
                out += format.mid(i + 1, stop - i - 1);
                i = stop + 1;
                continue;
            }
            if (c == QLatin1Char('/')) {
                out += m_settings.DateSeparator;
                ++i;
                continue;
            }
            if (c == QLatin1Char(':')) {
                out += m_settings.TimeSeparator;
                ++i;
                continue;
            }
            if (lower == QLatin1Char('a')) {
                const QString rest = format.mid(i);
                // ampm always gives AM or PM. am/pm and a/p take upper case when their first
                // letter is upper, so A/p at 15:00 gives P.
                if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
                    out += m_time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
                    i += 4;
                } else if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                    out += amPm(rest, QStringLiteral("am"), QStringLiteral("pm"));
                    i += 5;
                } else if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
                    out += amPm(rest, QStringLiteral("a"), QStringLiteral("p"));
                    i += 3;
                } else {
                    out += c;
                    ++i;
                }
                continue;
            }
            int len = 0;
            switch (lower.unicode()) {
            case 'c':
                len = 1;
                if (depth == 0)
                    out += run(m_settings.ShortDateFormat, 1) + QLatin1Char(' ') + run(m_settings.LongTimeFormat, 1);
                break;
            case 'd':
                len = count(QLatin1Char('d'));
                // More than six d's count as six.
                len = std::min(len, 6);
                out += dayText(len, depth);
                break;
            case 'y':
                len = count(QLatin1Char('y'));
                // One or two y's give two digits, so 2024 becomes 24; three or more give the whole
                // year.
                out += len <= 2 ? twoDigits(m_date.year() % 100) : QString::number(m_date.year());
                break;
            case 'm': {
                // An m or mm is minutes after an hour or before seconds, as in h:mm or mm:ss.
                // Otherwise, and for mmm and longer, it is a month.
                len = std::min(count(QLatin1Char('m')), 4);
                if (lastWasHour && len <= 2) {
                    out += len == 1 ? QString::number(m_time.minute()) : twoDigits(m_time.minute());
                } else if (len <= 2 && nextIsSecond(format, i + len)) {
                    out += len == 1 ? QString::number(m_time.minute()) : twoDigits(m_time.minute());
                } else {
                    out += monthText(len);
                }
                break;
            }
            case 'h':
                len = std::min(count(QLatin1Char('h')), 2);
                // The hour code steps past itself and continues, so the check at the loop's end
                // cannot clear lastWasHour.
                out += len == 1 ? QString::number(hour(format)) : twoDigits(hour(format));
                lastWasHour = true;
                i += len;
                continue;
            case 'n':
                len = std::min(count(QLatin1Char('n')), 2);
                out += len == 1 ? QString::number(m_time.minute()) : twoDigits(m_time.minute());
                break;
            case 's':
                len = std::min(count(QLatin1Char('s')), 2);
                out += len == 1 ? QString::number(m_time.second()) : twoDigits(m_time.second());
                break;
            case 'z':
                // One z is the milliseconds unpadded, and three or more give three digits. A run
                // of two is read as one z twice.
                len = count(QLatin1Char('z')) >= 3 ? 3 : 1;
                out += len == 1 ? QString::number(m_time.msec())
                                : QStringLiteral("%1").arg(m_time.msec(), 3, 10, QLatin1Char('0'));
                break;
            case 't':
                // t is the long time without its ":ss", and tt is the long time.
                len = std::min(count(QLatin1Char('t')), 2);
                if (depth == 0)
                    out += run(len == 1 ? shortTimeFormat() : m_settings.LongTimeFormat, 1);
                break;
            default:
                out += c;
                len = 1;
                break;
            }
            // Only codes reaching here clear the flag. Quotes, '/', ':' and am/pm continue
            // earlier, so in h:mm the flag survives the ':' as well as spaces.
            if (lower != QLatin1Char(' '))
                lastWasHour = false;
            i += len;
        }
        return out;
    }

private:
    QString dayText(int len, int depth)
    {
        const QLocale c = QLocale::c();
        switch (len) {
        case 1:
            return QString::number(m_date.day());
        case 2:
            return twoDigits(m_date.day());
        case 3:
            return c.dayName(m_date.dayOfWeek(), QLocale::ShortFormat);
        case 4:
            return c.dayName(m_date.dayOfWeek(), QLocale::LongFormat);
        default:
            // Five or six d's give the short date, written only at the top level.
            return depth == 0 ? run(m_settings.ShortDateFormat, 1) : QString();
        }
    }

    QString monthText(int len) const
    {
        const QLocale c = QLocale::c();
        switch (len) {
        case 1:
            return QString::number(m_date.month());
        case 2:
            return twoDigits(m_date.month());
        case 3:
            return c.monthName(m_date.month(), QLocale::ShortFormat);
        default:
            return c.monthName(m_date.month(), QLocale::LongFormat);
        }
    }

    // True when the next letter from the given position is an s, with non-letters skipped: in
    // mm:ss the mm are minutes.
    static bool nextIsSecond(const QString& format, int from)
    {
        for (int k = from; k < format.size(); ++k) {
            const QChar c = format.at(k).toLower();
            if (c == QLatin1Char('s'))
                return true;
            if (c.isLetter())
                return false;
        }
        return false;
    }

    // A 12-hour clock when the format holds an am/pm marker.
    int hour(const QString& format) const
    {
        const QString lower = format.toLower();
        const bool twelve = lower.contains(QLatin1String("ampm")) || lower.contains(QLatin1String("am/pm"))
            || lower.contains(QLatin1String("a/p"));
        if (!twelve)
            return m_time.hour();
        // On a 12-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1.
        const int h = m_time.hour() % 12;
        return h == 0 ? 12 : h;
    }

    QString amPm(const QString& rest, const QString& am, const QString& pm) const
    {
        const bool upper = rest.at(0).isUpper();
        const QString text = m_time.hour() < 12 ? am : pm;
        return upper ? text.toUpper() : text;
    }

    QString shortTimeFormat() const
    {
        QString format = m_settings.LongTimeFormat;
        const int seconds = static_cast<int>(format.indexOf(QLatin1String(":ss"), 0, Qt::CaseInsensitive));
        if (seconds >= 0)
            format.remove(seconds, 3);
        return format;
    }

    QDate m_date;
    QTime m_time;
    const TFormatSettings& m_settings;
};

} // namespace

TFormatSettings TFormatSettings::System()
{
    return FromLocale(QLocale::system());
}

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale)
{
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    const QString time = locale.timeFormat(QLocale::LongFormat);
    TFormatSettings settings;
    settings.DateSeparator = firstSeparator(date, QLatin1Char('/'));
    settings.TimeSeparator = firstSeparator(time, QLatin1Char(':'));
    settings.ShortDateFormat = classicFormat(date, settings.DateSeparator, settings.TimeSeparator, false);
    // The long time format of a locale may name the time zone; the classic codes have none.
    QString classicTime = classicFormat(time, settings.DateSeparator, settings.TimeSeparator, true);
    // Removes every t and z the rewrite left, then trims the space left behind: "h:n:ss ampm t"
    // becomes "h:n:ss ampm".
    classicTime.remove(QLatin1Char('t')).remove(QLatin1Char('z'));
    settings.LongTimeFormat = classicTime.trimmed();
    return settings;
}

QString FormatDateTime(const QString& format, const QDateTime& time, const TFormatSettings& settings)
{
    return Formatter(time, settings).run(format, 0);
}

} // namespace mysqlaccess
