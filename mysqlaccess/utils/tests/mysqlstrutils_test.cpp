/*
 * Tests the date, time and float helpers for MySQL texts. TryEncodeDate's day count is checked
 * against QDate for every day of years 1 to 9999. The DATE, TIME, DATETIME and TIMESTAMP parsers
 * are checked against hand-made TTimeStamp values, then stamps are converted to milliseconds and
 * QDateTime. The float tests check that FloatToStrDot and StrToFloatDot use a dot under a
 * decimal-comma locale, and that ShortestFloatText gives texts the server narrows back to the same
 * float.
 */
#include "mysqlaccess/utils/econverterror.h"
#include "mysqlaccess/utils/mysqlstrutils.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>

namespace {

// Returns the day count of a valid date; a failed encode marks the test failed and yields 0.
int dayNumber(int year, int month, int day)
{
    int days = 0;
    EXPECT_TRUE(TryEncodeDate(year, month, day, days));
    return days;
}

// Milliseconds since midnight; for example, 13:45:07 gives ((13*60+45)*60+7)*1000 = 49507000.
int msecs(int hour, int minute, int second)
{
    return ((hour * 60 + minute) * 60 + second) * 1000;
}

} // namespace

TEST(MySQLStrUtils, DayNumbersCountFromTheFirstOfJanuaryOfYearOne)
{
    EXPECT_EQ(dayNumber(1, 1, 1), 1);
    // the day before 1900 in the old date-time counting
    EXPECT_EQ(dayNumber(1899, 12, 30), 693594);
    int days = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, days));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, days));
    // Every day of every year as the calendar counts it, and no day past a month's end.
    const qint64 firstDay = QDate(1, 1, 1).toJulianDay();
    for (int year = 1; year <= 9999; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const int length = QDate(year, month, 1).daysInMonth();
            for (int day = 1; day <= length; ++day) {
                ASSERT_TRUE(TryEncodeDate(year, month, day, days)) << year << '-' << month << '-' << day;
                ASSERT_EQ(days, QDate(year, month, day).toJulianDay() - firstDay + 1) << year << '-' << month << '-' << day;
            }
            // One day past each month's end must fail, which also covers February 29 in common
            // years.
            ASSERT_FALSE(TryEncodeDate(year, month, length + 1, days)) << year << '-' << month;
        }
    }
}

TEST(MySQLStrUtils, DateAndTimeTexts)
{
    struct Case {
        const char* what;
        TTimeStamp (*parse)(const QString&);
        const char* text;
        // The braces of a TTimeStamp list the time in milliseconds first, then the day number.
        TTimeStamp expected;
    };
    // A zero date reads as day one, a zero month and day as January 1, and text that is no date
    // also as day one. An impossible date or hour 24 gives the all-zero stamp, but a DATETIME with
    // an impossible date keeps its time. TIMESTAMP takes fourteen digits, eight digits for a date
    // only, or the dashed form.
    const Case cases[] = {
        {"date", MySQLDateToTimeStamp, "2004-03-15", {0, dayNumber(2004, 3, 15)}},
        {"date", MySQLDateToTimeStamp, "2004/03/15", {0, dayNumber(2004, 3, 15)}},
        {"date", MySQLDateToTimeStamp, "2004\\03.15", {0, dayNumber(2004, 3, 15)}}, // any of - / \ . : separates
        {"date", MySQLDateToTimeStamp, "0000-00-00", {0, 1}},
        {"date", MySQLDateToTimeStamp, "2004-00-00", {0, dayNumber(2004, 1, 1)}},
        {"date", MySQLDateToTimeStamp, "2004-02-30", {0, 0}},
        {"date", MySQLDateToTimeStamp, "garbage", {0, 1}},
        {"time", MySQLTimeToTimeStamp, "13:45:07", {msecs(13, 45, 7), 0}},
        {"time", MySQLTimeToTimeStamp, "24:00:00", {0, 0}},
        {"datetime", MySQLDateTimeToTimeStamp, "1999-12-31 23:59:59", {msecs(23, 59, 59), dayNumber(1999, 12, 31)}},
        {"datetime", MySQLDateTimeToTimeStamp, "0000-00-00 00:00:00", {0, 1}},
        {"datetime", MySQLDateTimeToTimeStamp, "2001-02-29 10:00:00", {msecs(10, 0, 0), 0}},
        {"timestamp", MySQLTimestampToTimeStamp, "19991231235959", {msecs(23, 59, 59), dayNumber(1999, 12, 31)}},
        {"timestamp", MySQLTimestampToTimeStamp, "2001-12-31 23:59:59", {msecs(23, 59, 59), dayNumber(2001, 12, 31)}},
        {"timestamp", MySQLTimestampToTimeStamp, "20011231", {0, dayNumber(2001, 12, 31)}},
        {"timestamp", MySQLTimestampToTimeStamp, "00000000000000", {0, 1}},
        {"timestamp", MySQLTimestampToTimeStamp, "20010230000000", {0, 0}},
        {"timestamp", MySQLTimestampToTimeStamp, "20011231245959", {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parse(QString::fromLatin1(c.text)), c.expected) << c.what << " " << c.text;
}

TEST(MySQLStrUtils, TimeStampsAsMillisecondsAndDateTimes)
{
    // 23:59:59 on the last day of 2001 puts the largest time of day through every conversion.
    const TTimeStamp stamp = MySQLTimestampToTimeStamp(QStringLiteral("20011231235959"));
    EXPECT_EQ(MSecsToTimeStamp(TimeStampToMSecs(stamp)), stamp);
    EXPECT_EQ(TimeStampToDateTime(stamp), QDateTime(QDate(2001, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(DateTimeToTimeStamp(QDateTime(QDate(2001, 12, 31), QTime(23, 59, 59))), stamp);
    // The zero stamp has day 0, which no date has since 1-1-1 is day 1, so it converts to an
    // invalid QDateTime.
    EXPECT_FALSE(TimeStampToDateTime(TTimeStamp{}).isValid());
}

TEST(MySQLStrUtils, FloatTextsUseADotWhateverTheLocale)
{
    // a C library locale with a decimal comma must change nothing
    const char* const old = std::setlocale(LC_NUMERIC, nullptr);
    // The text setlocale returns can change on the next call, so it is copied before the locale is
    // switched.
    const std::string saved = old ? old : "C";
    // If this locale is not installed the call fails and the test runs in the C locale.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    struct Case {
        double value;
        const char* text;
    };
    // Exponents use a capital E, with no plus sign and no leading zeros. A 15-digit integer stays
    // plain while 1e15 takes the exponent form, and 17 significant digits round
    // 1.2345678901234567e16 to ...68E16.
    const Case cases[] = {
        {0, "0"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {100, "100"},
        {0.1, "0.1"},
        {0.30000000000000004, "0.30000000000000004"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.00001, "0.00001"},
        {1.5e-7, "1.5E-7"},
        {-1.25e-300, "-1.25E-300"},
        {1.2345678901234567e16, "1.2345678901234568E16"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToStrDot(c.value), QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(StrToFloatDot(QString::fromLatin1(c.text)), c.value) << c.text;
    }
    // Reading allows surrounding blanks, a leading plus, a plus in the exponent and no digit
    // before the dot. Infinity, NaN, out-of-range values and a comma all throw EConvertError.
    EXPECT_EQ(StrToFloatDot(QStringLiteral(" +3.5e+2 ")), 350.0);
    EXPECT_EQ(StrToFloatDot(QStringLiteral(".5")), 0.5);
    for (const char* bad : {"", "1,5", "abc", "1.5x", "inf", "nan", "--1", "1e400"})
        EXPECT_THROW(StrToFloatDot(QString::fromLatin1(bad)), EConvertError) << bad;
    try {
        StrToFloatDot(QStringLiteral("1,5"));
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'1,5' is not a valid floating point value"));
    }

    // Only EXPECT checks come before this line, so the locale is always restored.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// The server reads a FLOAT's text as a double, refuses it above the float range and
// narrows it otherwise: every text must come back as the same float that way.
TEST(MySQLStrUtils, ShortestFloatTextReadsBackAsTheSameFloat)
{
    struct Case {
        float value;
        const char* text;
    };
    // Float max keeps a double-length text because its shortest float text, 3.4028235e+38, reads
    // as a double above the float range, which the server refuses.
    const Case cases[] = {
        {std::numeric_limits<float>::max(), "3.4028234663852886e+38"},
        {-std::numeric_limits<float>::max(), "-3.4028234663852886e+38"},
        {std::bit_cast<float>(0x15AE43FDu), "7.038530691851209e-26"},
        {std::bit_cast<float>(0x95AE43FDu), "-7.038530691851209e-26"},
        {0.1f, "0.1"},
        {16777216.0f, "16777216"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::min(), "1.1754944e-38"},
        {-0.0f, "-0"},
    };
    // Each value is also given as the shortest double text of the widened float. For example, 0.1f
    // arrives as 0.10000000149011612 and must shorten to the same text.
    for (const Case& c : cases) {
        EXPECT_EQ(ShortestFloatText(c.value), QByteArray(c.text)) << c.text;
        char doubleText[32];
        const auto end = std::to_chars(doubleText, doubleText + sizeof doubleText, double(c.value)).ptr;
        EXPECT_EQ(ShortestFloatText(QByteArrayView(doubleText, end - doubleText)), QByteArray(c.text)) << c.text;
    }
    // A stride through every bit pattern (the two near 7.0e-26 above are the only
    // ones a full sweep finds narrowing to a neighbour).
    for (quint64 bits = 0; bits < (1ull << 32); bits += 65521) {
        // A stride of 65521 visits 65551 of the 2^32 patterns; infinities and NaNs are skipped.
        const float value = std::bit_cast<float>(quint32(bits));
        if (!std::isfinite(value))
            continue;
        const QByteArray text = ShortestFloatText(value);
        double reread = 0;
        std::from_chars(text.constData(), text.constData() + text.size(), reread);
        ASSERT_LE(std::fabs(reread), double(std::numeric_limits<float>::max())) << text.constData();
        // Comparing bits keeps negative zero apart from zero.
        ASSERT_EQ(std::bit_cast<quint32>(static_cast<float>(reread)), quint32(bits)) << text.constData();
    }
}
