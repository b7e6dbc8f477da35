/*
 * Checks that useProgramLocale overrides both an English Qt default and the C library's numeric
 * locale. Qt dates, month names and day names come out Russian, measurement is metric, and numbers
 * printed by snprintf or QString keep a point.
 */
#include "platform/programlocale.h"

#include <QDate>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

using namespace platform;

// The system may run in any locale; the programs' dates and names stay Russian.
TEST(ProgramLocale, RussianDatesWhateverTheSystemLocale)
{
    // Saves the default so it can be restored after the checks.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    useProgramLocale();
    const QLocale locale;
    const QDate day(2026, 12, 13);
    EXPECT_EQ(locale.toString(day, QLocale::ShortFormat), QStringLiteral("13.12.2026"));
    EXPECT_EQ(locale.standaloneMonthName(12), QStringLiteral("декабрь"));
    EXPECT_EQ(locale.dayName(day.dayOfWeek()), QStringLiteral("воскресенье"));
    EXPECT_EQ(locale.measurementSystem(), QLocale::MetricSystem);
    // No group separator is expected in 12345.
    EXPECT_EQ(locale.toString(12345), QStringLiteral("12345"));
    QLocale::setDefault(previous);
}

TEST(ProgramLocale, CLibraryNumbersKeepThePoint)
{
    // If that locale is not installed, setlocale fails and the numeric locale stays unchanged; the
    // expectations are checked either way.
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"); // where installed, a comma otherwise
    useProgramLocale();
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1.50");
    EXPECT_EQ(QString::number(1.5), QStringLiteral("1.5"));
}
