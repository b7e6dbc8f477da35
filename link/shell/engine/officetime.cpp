/*
 * Computes office time from the computer's clock and renders dates and times in the settings' own
 * format letters. officeTime shifts a local time by whole hours. formatDateTimeText reads a format
 * left to right, in runs of one letter. namesTimeOfDay answers, from the same letters, whether
 * such a text can change within a day. clockTexts gives the tick's four fixed clock texts without
 * reading any format.
 */
#include "link/shell/engine/officetime.h"

#include "platform/programlocale.h"

#include <QLocale>

#include <array>
#include <iterator>

namespace vorlink {
namespace {

constexpr qint64 kSecondsPerHour = 3600;

// Left-pads with zeros to width, e.g. (7, 2) gives "07" and (2025, 4) "2025".
QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
}

} // namespace

QDateTime officeTime(const QDateTime& localNow, int correctTimeTZ)
{
    // Shifting a local time converts it twice through the time zone, which the
    // clock would do every second for nothing without a correction.
    if (correctTimeTZ == 0)
        return localNow;
    // A positive correction moves the time back, e.g. 3 turns 10:00 into 07:00; a negative one
    // moves it forward.
    return localNow.addSecs(-qint64(correctTimeTZ) * kSecondsPerHour);
}

QString formatDateTimeText(const QString& format, const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    const QLocale russian = platform::programLocale();
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    // Each pass consumes either a quoted section or a run of one letter taken case-insensitively,
    // so "HHmm" reads as "hh" then "mm".
    while (i < format.size()) {
        const QChar ch = format[i];
        if (ch == u'\'' || ch == u'"') {
            // An unclosed quote copies the rest of the format as text and ends the loop.
            const qsizetype close = format.indexOf(ch, i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar lower = ch.toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == lower)
            ++run;
        switch (lower.unicode()) {
        case u'y':
            // One or two y's give the year modulo 100, e.g. 2025 as "25"; three or more give four
            // digits.
            out += run <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case u'm':
            // Only set after an h run, and kept across non-letters like ':', so "hh:mm" takes
            // minutes while "mmdd" takes the month.
            if (afterHour) {
                out += run == 1 ? QString::number(clock.minute()) : padded(clock.minute(), 2);
                break;
            }
            if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += padded(date.month(), 2);
            else
                out += russian.monthName(date.month(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case u'd':
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += padded(date.day(), 2);
            else
                out += russian.dayName(date.dayOfWeek(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case u'h':
            out += run == 1 ? QString::number(clock.hour()) : padded(clock.hour(), 2);
            break;
        case u'n':
            out += run == 1 ? QString::number(clock.minute()) : padded(clock.minute(), 2);
            break;
        case u's':
            out += run == 1 ? QString::number(clock.second()) : padded(clock.second(), 2);
            break;
        case u'z':
            // One or two z's give the milliseconds unpadded; three or more pad to three digits,
            // e.g. 5 as "005".
            out += run < 3 ? QString::number(clock.msec()) : padded(clock.msec(), 3);
            break;
        default:
            // Unknown characters, letters included, are copied as the whole run, e.g. "::" or
            // "xx".
            out += format.mid(i, run);
            break;
        }
        // Only letters count: "hh:mm" shows minutes.
        if (lower.isLetter())
            afterHour = lower == u'h';
        i += run;
    }
    return out;
}

// Scans outside quotes for h, n, s or z: "mmdd" gives false, "hh:nn" true, "'h'mm" false; an
// unclosed quote hides everything after it.
bool namesTimeOfDay(const QString& format)
{
    bool quoted = false;
    QChar quote;
    for (const QChar ch : format) {
        if (quoted) {
            quoted = ch != quote;
            continue;
        }
        if (ch == u'\'' || ch == u'"') {
            quoted = true;
            quote = ch;
            continue;
        }
        // Minutes ("m" after an hour) come with an hour.
        const char16_t lower = ch.toLower().unicode();
        if (lower == u'h' || lower == u'n' || lower == u's' || lower == u'z')
            return true;
    }
    return false;
}

ClockTexts clockTexts(const QTime& time)
{
    // Digits are built by arithmetic, not by formatting: 7 gives '0','7'.
    const auto twoDigits = [](int value) { return std::array<QChar, 2>{QChar(u'0' + value / 10), QChar(u'0' + value % 10)}; };
    const auto [h1, h2] = twoDigits(time.hour());
    const auto [m1, m2] = twoDigits(time.minute());
    const auto [s1, s2] = twoDigits(time.second());
    const QChar hhmmss[] = {h1, h2, m1, m2, s1, s2};
    const QChar withColons[] = {h1, h2, u':', m1, m2, u':', s1, s2};
    constexpr qsizetype kHhmm = 4;
    constexpr qsizetype kHhColonMm = 5;
    // The short texts are prefixes of the long arrays: at 10:05:07 the first four of "100507" give
    // "1005" and the first five of "10:05:07" give "10:05".
    return {QString(hhmmss, kHhmm), QString(withColons, kHhColonMm), QString(hhmmss, std::size(hhmmss)),
            QString(withColons, std::size(withColons))};
}

} // namespace vorlink
