/*
 * Tests the payment calculator's helpers: summing the chosen rows of a payments query, reading
 * cash text as kopecks, and scaling a control's geometry and font with the window. The summing
 * test builds its row set from a literal union query on a private database, so it needs no table.
 */
#include "workstation/payments/paymentcalculator.h"

#include "testsupport/privatedb.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

TEST(PaymentCalculator, SumsTheChosenPaymentsWithoutRefunds)
{
    REQUIRE_PRIVATE_DB(db);
    DbConnection connection;
    workstation::test::pointAtPrivateDb(connection, db);
    DbQuery payments(&connection);
    // Five rows: three payments of 100.00 with 18.00 of VAT, a refund of 50.00, and a row whose
    // cost is NULL.
    ASSERT_EQ(0,
              DbExecSQL(&payments,
                        QStringLiteral("select 10000 as cost, 1800 as pay_nnds, 0 as pay_refund "
                                       "union all select 10000, 1800, 0 union all select 10000, 1800, 0 "
                                       "union all select -5000, 0, 1 "
                                       "union all select NULL, 0, 0"),
                        1, 1))
        << DbLastError(&payments).toStdString();

    // Each payment counts as cost plus pay_nnds, 10000 + 1800 = 11800, so three give 35400. With
    // no chosen rows the current record alone is used: record 4 is the refund and counts nothing,
    // record 2 gives 11800.
    const struct {
        std::vector<int> rows;
        int current; // 1-based record number
        int count;
        std::int64_t sum;
    } cases[] = {
        {{0, 1, 2, 3}, 1, 3, 35400}, // three payments and a refund
        {{}, 4, 0, 0},               // the current row alone, a refund
        {{}, 2, 1, 11800},
        {{0, 4}, 1, 1, 11800}, // a row that cannot be read is skipped
    };
    for (const auto& c : cases) {
        // The current record has to be set before each call, since an empty row list falls back to
        // it.
        payments.setRecNo(c.current);
        const CalculatorFigures figures = CalculatorFiguresOf(payments, c.rows);
        EXPECT_EQ(figures.count, c.count) << c.rows.size() << '/' << c.current;
        EXPECT_EQ(figures.sum, c.sum) << c.rows.size() << '/' << c.current;
    }
}

TEST(PaymentCalculator, CashTextAndMoneyText)
{
    // Halves round up: "12.345" gives 1235, "12.344" gives 1234. Spaces may group digits, ','
    // works as '.', a trailing dot is allowed, empty text is 0, and non-numbers give nullopt.
    const struct {
        const char* text;
        std::optional<std::int64_t> kopecks;
    } cash[] = {
        {"", 0},          {"400.00", 40000}, {"400,5", 40050}, {"1 234.56", 123456},  {"12.345", 1235},
        {"12.344", 1234}, {"-5", -500},      {"7.", 700},      {"abc", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto& c : cash)
        EXPECT_EQ(CalculatorCash(QString::fromUtf8(c.text)), c.kopecks) << c.text;
}

TEST(PaymentCalculator, ControlsScaleLeftsWithTheWidthAndTopsWithTheHeight)
{
    // Fields: the design rectangle, the font size, then three flags. The first two decide whether
    // left and top scale; fixedCorner keeps 8,15 while its size doubles.
    const ScaledControl field{QRect(112, 42, 97, 21), 8, true, true, true};
    EXPECT_EQ(ScaledGeometry(field, 2.0f, 3.0f), QRect(224, 126, 194, 63));
    // 112 × 1.1 = 123.2 becomes 123, and 97 × 1.1 = 106.7 becomes 106: fractions are cut off, not
    // rounded.
    EXPECT_EQ(ScaledGeometry(field, 1.1f, 1.0f), QRect(123, 42, 106, 21)); // truncated
    const ScaledControl fixedCorner{QRect(8, 15, 100, 15), 8, false, false, true};
    EXPECT_EQ(ScaledGeometry(fixedCorner, 2.0f, 2.0f), QRect(8, 15, 200, 30));
    // The font follows the smaller factor: 8 × 1.5 = 12, 8 × 0.9 = 7.2 gives 7, and 8 × 3.5 = 28.
    EXPECT_EQ(ScaledFontSize(field, 1.5f, 1.5f), 12);
    EXPECT_EQ(ScaledFontSize(field, 0.9f, 1.0f), 7);
    // A shape wider than the design's: the letters grow with the height, so they fit their boxes.
    EXPECT_EQ(ScaledFontSize(field, 6.0f, 3.5f), 28);
    EXPECT_EQ(ScaledFontSize(field, 2.0f, 3.0f), 16);
    const ScaledControl button{QRect(74, 144, 75, 25), 8, true, true, false};
    // With the third flag false the font keeps its design size of 8 at any scale.
    EXPECT_EQ(ScaledFontSize(button, 3.0f, 3.0f), 8);
}

} // namespace
