/*
 * Tests the text the payments list builds: the totals panels of a shift, a count statement made
 * from a FROM clause, the window caption, and the list and totals statements for a shift.
 */
#include "workstation/payments/paymentslistsql.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

TEST(PaymentsListSql, PanelsOfAShiftWhoseRefundsExceedItsTakings)
{
    // Amounts are kopecks. Касса is cash takings plus advances minus cash refunds, 350 + 100 − 600
    // = −150, shown as −1.50. The non-cash 450.00 is left out of it.
    ShiftTotals t;
    t.avanses = 1;
    t.avansesSum = 100;
    t.pays = 2;
    t.paysSum = 350;
    t.paysBeznal = 1;
    t.paysSumBeznal = 45000;
    t.refunds = 1;
    t.refundSum = 600;
    const auto panels = payslist::TotalsPanels(t);
    EXPECT_EQ(panels[0], QStringLiteral("Авансы: 1 = 1.00"));
    EXPECT_EQ(panels[1], QStringLiteral("Платежи: нал. 2 = 3.50;  безнал. 1 = 450.00"));
    EXPECT_EQ(panels[2], QStringLiteral("Возвраты: нал. 1 = 6.00; безнал. 0 = 0.00"));
    EXPECT_EQ(panels[3], QStringLiteral("Касса: -1.50"));
}

TEST(PaymentsListSql, CountStatementTakesBothWorkplaceParametersAsIntegers)
{
    const WorkplaceKey wp{3, 12};
    // Both parameters become the workplace's integers, and "SELECT COUNT(*) AS count " is put in
    // front.
    EXPECT_EQ(payslist::CountSql(QStringLiteral("FROM payments WHERE wp_depart = :wp_depart AND wp_number=:wp_number"), wp),
              QStringLiteral("SELECT COUNT(*) AS count FROM payments WHERE wp_depart = 3 AND wp_number=12"));
    // A parameter name inside a quoted text is text, and a longer name is another parameter.
    EXPECT_EQ(payslist::CountSql(QStringLiteral("FROM t WHERE a=':wp_depart' AND b=:wp_depart AND c=:wp_numberx AND "
                                                "d=:wp_number"),
                                 wp),
              QStringLiteral("SELECT COUNT(*) AS count FROM t WHERE a=':wp_depart' AND b=3 AND c=:wp_numberx AND d=12"));
    // A parameter found only inside quotes or not at all, or an empty clause, gives an empty
    // statement.
    EXPECT_TRUE(payslist::CountSql(QStringLiteral("FROM payments WHERE wp_depart = :wp_depart"), wp).isEmpty());
    EXPECT_TRUE(payslist::CountSql(QStringLiteral("FROM t WHERE a=':wp_depart' AND b=:wp_number"), wp).isEmpty());
    EXPECT_TRUE(payslist::CountSql(QString(), wp).isEmpty());
}

TEST(PaymentsListSql, CaptionNamesTheCurrentShiftByNumberAlone)
{
    // The caption is generic when the shift's number equals the current one passed in; otherwise
    // it shows the date text and the operator.
    ShiftSelection shift{4, QStringLiteral("20260110"), QStringLiteral("10.01.2026"), QStringLiteral("Петрова")};
    EXPECT_EQ(payslist::Caption(shift, 4), QStringLiteral("Просмотр платежей за текущую смену"));
    EXPECT_EQ(payslist::Caption(shift, 5), QStringLiteral("Просмотр платежей за 10.01.2026, оператор Петрова"));
}

TEST(PaymentsListSql, ShiftConditionIsARangeOfTheOfficesDayOnOperDt)
{
    const ShiftSelection shift{2, QStringLiteral("20261231"), {}, {}};
    const QString sql = payslist::ListSql(shift, WorkplaceKey{1, 7});
    // The key 20261231 becomes a half-open range up to the next day, here crossing into 2027. Both
    // ends move back by config's time_offset hours, so the range covers the office's day.
    EXPECT_TRUE(sql.endsWith(
        QStringLiteral(" where smena_number = 2 and wp_depart = 1 and wp_number = 7 and "
                       "(oper_dt >= ('2026-12-31' - interval ifnull((select time_offset from config limit 1),0) hour) and "
                       "oper_dt < ('2027-01-01' - interval ifnull((select time_offset from config limit "
                       "1),0) hour)) order by pay_dt")))
        << sql.toStdString();
    // A key that is no date matches nothing and never reaches the statement's text.
    const QString quoted = payslist::ListSql(ShiftSelection{2, QStringLiteral("2026'0112"), {}, {}}, WorkplaceKey{1, 7});
    // A key that does not read as a date adds the condition false.
    EXPECT_TRUE(quoted.endsWith(QStringLiteral("wp_number = 7 and false order by pay_dt"))) << quoted.toStdString();
    // The database name goes in backquotes, with any backquote inside doubled.
    EXPECT_TRUE(payslist::TotalsSql(shift, WorkplaceKey{1, 7}, QStringLiteral("ic`x"))
                    .contains(QStringLiteral("left join `ic``x`.ic_session on")));
}

} // namespace
} // namespace workstation
