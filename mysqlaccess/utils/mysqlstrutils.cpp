/*
 * Converts between the date, time and number texts a MySQL server sends and the dataset's
 * TTimeStamp and double values. The MySQL parsers split a text into numbers and pass them to
 * TryEncodeDate and TryEncodeTime, which check the parts and count day numbers and milliseconds; a
 * failed encoding leaves that half of the stamp at 0. TimeStampToMSecs, MSecsToTimeStamp and the
 * QDateTime converters map a stamp to other forms, using kJulianDayOfDayOne to line day 1 up with
 * QDate. The number functions use from_chars and to_chars, so the decimal separator is '.'
 * whatever the locale.
 */
#include "mysqlaccess/utils/mysqlstrutils.h"

#include "mysqlaccess/utils/econverterror.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace {

// Any run of these separates the numbers of a date or time text.
const QRegularExpression kDateTimeSeparators(QStringLiteral("[-/\\\\.: ]+"));
// Julian day of 1 January of year 1, which is day number 1.
constexpr int kMaxFixedIntegerDigits = 15;
// Magnitudes below this are written in E notation by FloatToStrDot; 0.00001 itself still comes out
// as "0.00001".
constexpr double kMinFixedMagnitude = 0.00001;

int toIntOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // A word that is no base-10 int, the empty word included, counts as 0.
    return ok ? value : 0;
}

// The first three numbers of the text, 0 for one that is missing or no number.
std::array<int, 3> threeNumbers(const QString& text)
{
    // Runs of separators give no empty words, so "12:34:56.789" yields 12, 34 and 56, and the
    // fraction, a fourth word, is dropped.
    const QStringList words = text.split(kDateTimeSeparators, Qt::SkipEmptyParts);
    return {toIntOrZero(words.value(0)), toIntOrZero(words.value(1)), toIntOrZero(words.value(2))};
}

} // namespace

// Counted here rather than through QDate: a dataset reads a date for every row.
bool TryEncodeDate(int year, int month, int day, int& dayNumber)
{
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int leapDay = leap && month > 1 ? 1 : 0; // in February's count, and before every later month
    if (day > kDaysIn[month - 1] + (month == 2 ? leapDay : 0))
        return false;
    const int before = year - 1;
    // Days of all whole years before, with their leap days, plus days before the month and the day
    // itself: year 4, March 1 gives 3×365 + 0 + 59 + 1 (leap day) + 1 = 1156.
    dayNumber
        = before * 365 + before / 4 - before / 100 + before / 400 + kDaysBefore[month - 1] + (month > 2 ? leapDay : 0) + day;
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, int& msecsOfDay)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // For example 1:02:03.004 gives ((60 + 2) × 60 + 3) × 1000 + 4 = 3723004.
    msecsOfDay = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
    return true;
}

TTimeStamp MySQLDateToTimeStamp(const QString& text)
{
    // MySQL's zero date "0000-00-00" thus becomes 1, 1, 1, which is day 1 rather than an invalid
    // stamp.
    const auto partOrOne = [](int value) { return value == 0 ? 1 : value; };
    const auto [year, month, dayOfMonth] = threeNumbers(text);
    TTimeStamp stamp;
    int day = 0;
    if (TryEncodeDate(partOrOne(year), partOrOne(month), partOrOne(dayOfMonth), day))
        stamp.Date = day;
    return stamp;
}

TTimeStamp MySQLTimeToTimeStamp(const QString& text)
{
    TTimeStamp stamp;
    const auto [hour, minute, second] = threeNumbers(text);
    int msecs = 0;
    if (TryEncodeTime(hour, minute, second, 0, msecs))
        stamp.Time = msecs;
    return stamp;
}

TTimeStamp MySQLDateTimeToTimeStamp(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TTimeStamp stamp;
    // Date and time are decoded separately: a text with no time part gives time 0, and an invalid
    // date keeps a valid time.
    stamp.Date = MySQLDateToTimeStamp(parts.value(0)).Date;
    stamp.Time = MySQLTimeToTimeStamp(parts.value(1)).Time;
    return stamp;
}

TTimeStamp MySQLTimestampToTimeStamp(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Any non-digit sends the text to the separated form; only all-digit text is read by fixed
    // positions.
    for (QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return MySQLDateTimeToTimeStamp(trimmed);
    }
    // Parts past the end of a shorter text are empty and count as 0, so 8 digits give midnight,
    // and an empty text gives day 1 at midnight.
    const auto part = [&](int from, int length) { return toIntOrZero(trimmed.mid(from, length)); };
    const auto partOrOne = [](int value) { return value == 0 ? 1 : value; };
    TTimeStamp stamp;
    int day = 0;
    int msecs = 0;
    // Both halves must encode, or the stamp stays all 0.
    if (TryEncodeDate(partOrOne(part(0, 4)), partOrOne(part(4, 2)), partOrOne(part(6, 2)), day)
        && TryEncodeTime(part(8, 2), part(10, 2), part(12, 2), 0, msecs)) {
        stamp.Date = day;
        stamp.Time = msecs;
    }
    return stamp;
}

double TimeStampToMSecs(const TTimeStamp& stamp)
{
    // Computed in double: a day number of a few million times 86400000 is far beyond int.
    return double(stamp.Date) * kMSecsPerDay + stamp.Time;
}

TTimeStamp MSecsToTimeStamp(double msecs)
{
    TTimeStamp stamp;
    // floor puts a negative input in the day before with a positive time. Rounding can reach a
    // whole day: 86399999.6 rounds to 86400000, which is carried into Date 1, Time 0.
    const double days = std::floor(msecs / kMSecsPerDay);
    stamp.Date = int(days);
    stamp.Time = int(std::llround(msecs - days * kMSecsPerDay));
    if (stamp.Time >= kMSecsPerDay) {
        ++stamp.Date;
        stamp.Time -= kMSecsPerDay;
    }
    return stamp;
}

QDateTime TimeStampToDateTime(const TTimeStamp& stamp)
{
    if (stamp.Date <= 0)
        return {};
    // Stamp day n is Julian day kJulianDayOfDayOne + n − 1; DateTimeToTimeStamp below inverts
    // this.
    return QDateTime(QDate::fromJulianDay(kJulianDayOfDayOne + stamp.Date - 1), QTime::fromMSecsSinceStartOfDay(stamp.Time));
}

TTimeStamp DateTimeToTimeStamp(const QDateTime& dateTime)
{
    TTimeStamp stamp;
    if (!dateTime.isValid())
        return stamp;
    stamp.Date = int(dateTime.date().toJulianDay() - kJulianDayOfDayOne + 1);
    stamp.Time = dateTime.time().msecsSinceStartOfDay();
    return stamp;
}

double StrToFloatDot(const QString& text)
{
    // toStdString gives UTF-8, so any non-ASCII character fails the parse below.
    const std::string bytes = text.trimmed().toStdString();
    const char* first = bytes.data();
    const char* const last = bytes.data() + bytes.size();
    bool negative = false;
    // from_chars takes no leading '+', so the sign is taken off here and applied at the end:
    // "+1.5e3" reads as 1500.
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // from_chars would also take "inf", "nan" and a second sign
    const bool startsLikeNumber = first != last && ((*first >= '0' && *first <= '9') || *first == '.');
    double value = 0;
    const auto [end, error] = startsLikeNumber ? std::from_chars(first, last, value, std::chars_format::general)
                                               : std::from_chars_result{first, std::errc::invalid_argument};
    // Trailing text such as "1.5x" leaves end before last, and a value beyond the double range
    // reports an error; both throw.
    if (error != std::errc() || end != last)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return negative ? -value : value;
}

QString FloatToStrDot(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Zero, -0 included, is written as "0" without a sign.
    if (value == 0)
        return QStringLiteral("0");

    // Shortest round-trip digits and the decimal exponent, e.g. "1.25e+02".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const auto ePos = scientific.find('e');
    std::string digits = scientific.substr(0, ePos);
    if (digits.size() > 1)
        digits.erase(1, 1); // the decimal point
    const int exponent = std::stoi(scientific.substr(ePos + 1));

    std::string text = value < 0 ? "-" : "";
    // Worked through: 12.5 is "1.25e+01", digits "125", exponent 1, giving "12.5"; 0.0125
    // (exponent −2) gives "0." plus one zero plus "125"; 125 (exponent 2) uses all digits as
    // "125"; 1e20 has exponent 20 ≥ 15 and gives "1E20".
    if (exponent >= kMaxFixedIntegerDigits || std::fabs(value) < kMinFixedMagnitude) {
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text += '.' + digits.substr(1);
        text += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        text += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else if (size_t(exponent) + 1 >= digits.size()) {
        text += digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
    } else {
        text += digits.substr(0, size_t(exponent) + 1) + '.' + digits.substr(size_t(exponent) + 1);
    }
    return QString::fromLatin1(text);
}

QByteArray ShortestFloatText(QByteArrayView doubleText)
{
    double value = 0;
    const char* end = doubleText.data() + doubleText.size();
    // Text that does not parse whole is returned as it is.
    if (std::from_chars(doubleText.data(), end, value).ptr != end)
        return doubleText.toByteArray();
    return ShortestFloatText(static_cast<float>(value));
}

QByteArray ShortestFloatText(float value)
{
    // The server reads the text as a double, refuses it above the float range and
    // narrows it otherwise; the shortest float text may fail either way (FLT_MAX
    // reads above the range, some values narrow to a neighbour): then the double's
    // own shortest text, which gives the float back.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    double reread = 0;
    std::from_chars(buffer, result.ptr, reread);
    // NaN and infinities skip the check and keep the float's text.
    if (std::isfinite(value)
        && (std::fabs(reread) > double(std::numeric_limits<float>::max()) || static_cast<float>(reread) != value))
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value));
    return QByteArray(buffer, result.ptr - buffer);
}

QByteArray DoubleTextOfFloat(QByteArrayView text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    if (text.isEmpty() || std::from_chars(text.data(), end, value).ptr != end)
        return text.toByteArray();
    char buffer[32];
    // Narrowing to float and widening back gives the double exactly equal to the float, whose
    // shortest text is then written: "0.1" becomes "0.10000000149011612".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(static_cast<float>(value)));
    return QByteArray(buffer, result.ptr - buffer);
}
