/*
 * Checks the Internet usage statistics helpers: reading a month field, the connection time text,
 * the statements built over a source table, and the text table of the report. The statement test
 * feeds in a table name with a backtick and a second statement, to see that it stays one quoted
 * name.
 */
#include "workstation/payments/inetstat.h"

#include <gtest/gtest.h>

namespace workstation::inetstat {
namespace {

TEST(InetStatTest, MonthFieldsAndTheirNumbers)
{
    // A month and a year, joined by '.' or '/', give the first day of that month.
    EXPECT_EQ(QDate(2005, 12, 1), ParseMonth(QStringLiteral("12.2005")));
    EXPECT_EQ(QDate(2006, 1, 1), ParseMonth(QStringLiteral("01/2006")));
    // Empty fields, separators alone, and months outside 1 to 12 give no date.
    for (const char* text : {"", ".", "  /    ", "13.2005", "00.2005"})
        EXPECT_EQ(std::nullopt, ParseMonth(QString::fromLatin1(text))) << text;
}

TEST(InetStatTest, TimeIsWholeHoursAndTruncatedMinutes)
{
    // Minutes are cut, not rounded: 12.999 hours is 12 hours and 59.94 minutes, shown as 59.
    // Minutes always show two digits, so 0 reads 00.
    const std::pair<double, const char*> cases[]
        = {{1.75, "1ч 45мин"}, {0.5, "0ч 30мин"}, {0, "0ч 00мин"}, {12.999, "12ч 59мин"}};
    for (const auto& [hours, text] : cases)
        EXPECT_EQ(QString::fromUtf8(text), TimeText(hours)) << hours;
}

TEST(InetStatTest, SourceTablesAreQuotedIdentifiers)
{
    // The backtick in the name is doubled and the whole name quoted, so the rest of the text stays
    // part of the identifier.
    const QString sql = InsertSql(QStringLiteral("payments`; drop table x"), 1, 2, QDate(2005, 12, 17), QDate(2006, 1, 3))
        + UsePcSql(QStringLiteral("payments`; drop table x"), 1, 2, QDate(2005, 12, 17), QDate(2006, 1, 3));
    EXPECT_TRUE(sql.contains(QStringLiteral(" from `payments``; drop table x` as payments where")));
    // The department and the number go in as bare numbers.
    EXPECT_TRUE(sql.contains(QStringLiteral("payments.wp_depart = 1   and payments.wp_number = 2")));
    // Whole months of the office's clock, as a range on the stored time (its index serves it).
    const QString offset = QStringLiteral("ifnull((select time_offset from config limit 1),0)");
    // Each of the two statements holds the range once. 17.12.2005 widens to 2005-12-01 and
    // 03.01.2006 to the first day after January, 2006-02-01. Both bounds move back by the office's
    // hour offset, so oper_dt is compared as stored.
    EXPECT_EQ(2,
              sql.count(QStringLiteral("   and payments.oper_dt >= ('2005-12-01' - interval ") + offset
                        + QStringLiteral(" hour)   and payments.oper_dt < ('2006-02-01' - interval ") + offset
                        + QStringLiteral(" hour) group by")))
        << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("year(")));
    // The temporary tables' statement carries no TYPE= clause.
    EXPECT_FALSE(TempTablesSql().contains(QStringLiteral("TYPE=")));
}

TEST(InetStatTest, TheTextTableByteForByte)
{
    const Period period{7, 3, QDate(2005, 12, 1), QDate(2006, 1, 1)};
    const QString head
        = QStringLiteral("          Статистика использования Интернета на ТТП №  7/3  \r\n"
                         "                за период времени с 12.2005 по 01.2006\r\n\r\n\r\n"
                         "    +---------+------------+------------+------------+----------------+----------------+\r\n"
                         "    |   № п/п | Месяц, год | Сумма, руб | Траффик, Мб|Число соединений|Время соединения|\r\n"
                         "    +---------+------------+------------+------------+----------------+----------------+\r\n");
    // With no rows, the title, the period line and the header are all that is written, and every
    // line ends in CRLF.
    EXPECT_EQ(head, TextTable(period, {}));

    // Traffic only: its own time; with computer use: the mean of the two.
    const std::vector<Row> rows{{QStringLiteral("12.2005"), 315, 210, QStringLiteral("1"), 1.75, QString()},
                                {QStringLiteral("01.2006"), 1234.5, 8.004, QStringLiteral("12"), 1, QStringLiteral("2.0")}};
    // The first row's time is its own 1.75 hours, 1ч 45мин. The second row's is the mean of 1 and
    // 2.0, so 1.5 hours. 8.004 MB prints as 8.00.
    EXPECT_EQ(
        head
            + QStringLiteral("    |        1|     12.2005|      315.00|      210.00|               1|        1ч 45мин|\r\n"
                             "    +---------+------------+------------+------------+----------------+----------------+\r\n"
                             "    |        2|     01.2006|     1234.50|        8.00|              12|        1ч 30мин|\r\n"
                             "    +---------+------------+------------+------------+----------------+----------------+\r\n"),
        TextTable(period, rows));
}

} // namespace
} // namespace workstation::inetstat
