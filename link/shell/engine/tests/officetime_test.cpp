/*
 * Checks the office-time helpers. officeTime shifts a PC time by a correction in hours,
 * formatDateTimeText renders a format of specifiers and quoted text, clockTexts gives four ready
 * clock strings, and namesTimeOfDay tells whether a format depends on the time of day. The tests
 * share no state.
 */
#include "link/shell/engine/officetime.h"

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

TEST(OfficeTime, CorrectionMovesTheDay)
{
    const QDateTime pc(QDate(2025, 4, 8), QTime(3, 0));
    // A correction of 7 takes seven hours off, so 03:00 becomes 20:00 of the day before, while -2
    // adds two hours; the mmdd text then follows the corrected date, not the PC's.
    EXPECT_EQ(officeTime(pc, 7), QDateTime(QDate(2025, 4, 7), QTime(20, 0)));
    EXPECT_EQ(officeTime(pc, -2), QDateTime(QDate(2025, 4, 8), QTime(5, 0)));
    EXPECT_EQ(formatDateTimeText("mmdd", officeTime(pc, 7)), "0407");
}

TEST(FormatDateTimeText, Specifiers)
{
    const QDateTime t(QDate(2025, 4, 8), QTime(9, 5, 7, 30));
    // mm means months except right after an hour, as in hh:mm and hhmm. Text in single or double
    // quotes is copied as written. zzz gives milliseconds in three digits, so 30 ms gives 030.
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"mmdd", "0408"},         {"yymmdd", "250408"},
        {"yyyy-m-d", "2025-4-8"}, {"hh:nn:ss", "09:05:07"},
        {"hh:mm", "09:05"}, // minutes after an hour
        {"hhmm", "0905"},         {"dd.mm.yyyy", "08.04.2025"},
        {"'mm'dd", "mm08"},       {"\"day\" d", "day 8"},
        {"mmm", "апр."},          {"ddd", "вт"},
        {"dddd", "вторник"},      {"mmmm", "апреля"},
        {"zzz", "030"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTimeText(QString::fromUtf8(c.format), t), QString::fromUtf8(c.text)) << c.format;
}

TEST(ClockTexts, AsTheFormatsGiveThem)
{
    // The times cover midnight, 999 ms that must not round up, and the last second of an hour and
    // of the day. Each field must equal QTime's own formatting of the same pattern.
    for (const QTime time : {QTime(0, 0), QTime(9, 5, 7, 999), QTime(10, 59, 59), QTime(23, 59, 59)}) {
        SCOPED_TRACE(time.toString().toStdString());
        const ClockTexts texts = clockTexts(time);
        EXPECT_EQ(texts.hhmm, time.toString(QStringLiteral("hhmm")));
        EXPECT_EQ(texts.hhColonMm, time.toString(QStringLiteral("hh:mm")));
        EXPECT_EQ(texts.hhmmss, time.toString(QStringLiteral("hhmmss")));
        EXPECT_EQ(texts.hhColonMmColonSs, time.toString(QStringLiteral("hh:mm:ss")));
    }
}

// The working day's name is formatted again each second only when its format names the time of day.
TEST(FormatDateTimeText, NamesTimeOfDay)
{
    // Letters inside quotes do not count, so 'hh' and "ns" give false. The same letters outside
    // quotes, or h, n, S or z anywhere else, give true.
    const struct {
        const char* format;
        bool names;
    } cases[] = {
        {"mmdd", false},  {"yymmdd", false}, {"dddd mmmm", false}, {"'hh'mmdd", false}, {"\"ns\"dd", false},
        {"mmddhh", true}, {"mmdd-n", true},  {"ddSS", true},       {"zzz", true},       {"'a'h", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesTimeOfDay(QString::fromLatin1(c.format)), c.names) << c.format;
}

} // namespace
