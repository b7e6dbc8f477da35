/*
 * Checks FormatDateTime's codes against one fixed moment. The separators in the settings differ
 * from the format's / and :, so each case shows where a separator is substituted. A second test
 * checks that system settings give the usual date and time.
 */
#include "mysqlaccess/utils/formatdatetime.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;

TEST(FormatDateTime, Codes)
{
    TFormatSettings settings;
    settings.DateSeparator = QLatin1Char('.');
    settings.TimeSeparator = QLatin1Char('-');
    settings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
    // 42 ms lets z and zzz show the plain and padded milliseconds, 42 and 042.
    const QDateTime t(QDate(2026, 3, 7), QTime(14, 5, 9, 42));
    struct Case {
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {"yyyy/mm/dd hh:nn:ss", "2026.03.07 14-05-09"},
        {"d/m/yy", "7.3.26"},
        {"ddddd tt", "07.03.2026 14-05-09"},
        {"c", "07.03.2026 14-05-09"},
        {"t", "14-05"},
        {"h:mm", "14-05"},  // m after h is the minute
        {"mm:ss", "05-09"}, // m before s too
        {"MM/dd/yyyy", "03.07.2026"},
        {"h:mm:ss ampm", "2-05-09 PM"},
        {"hh:nn AM/PM", "02-05 PM"},
        {"ddd mmm", "Sat Mar"},
        {"dddd mmmm", "Saturday March"},
        {"z zzz", "42 042"},
        {"'yyyy' \"dd\" yyyy", "yyyy dd 2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.format), t, settings), QString::fromLatin1(c.text)) << c.format;
}

TEST(FormatDateTime, SystemSettingsGiveClassicCodes)
{
    const TFormatSettings settings = TFormatSettings::System();
    const QString text = FormatDateTime(QStringLiteral("ddddd tt"), QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)), settings);
    // System settings differ per machine, so the check looks only for the year's last two digits
    // and the minutes.
    EXPECT_TRUE(text.contains(QLatin1String("26"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("05"))) << text.toStdString();
}
