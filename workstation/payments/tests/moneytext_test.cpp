/*
 * Checks the money text helpers: kopecks written as roubles, finding a nominal by quantity, and
 * the padded item texts of nominals and pay types.
 */
#include "workstation/core/money/moneytext.h"
#include "workstation/payments/paydata.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

TEST(MoneyTextTest, FormatRoublesKeepsTwoDecimalsAndTheSign)
{
    // Kopecks become roubles with two decimals, and a negative amount keeps its sign before the
    // zero.
    EXPECT_EQ(formatRoubles(1178), QStringLiteral("11.78"));
    EXPECT_EQ(formatRoubles(-50), QStringLiteral("-0.50"));
    EXPECT_EQ(formatRoubles(0), QStringLiteral("0.00"));
}

TEST(MoneyTextTest, FindNominalTakesTheFirstRangeWithOpenSides)
{
    const std::vector<NominalEntry> entries = {
        {1, 500, 1, Quantity::whole(0), Quantity::whole(60)},
        {2, 400, 1, Quantity::whole(60), Quantity::whole(-1)},
    };
    // Ranges take their lower bound and leave out their upper, so 60 falls in the second entry. -1
    // as a bound leaves that side open. A quantity in no range gives the entry count, 2.
    EXPECT_EQ(findNominal(entries, Quantity::whole(60)), 1);
    EXPECT_EQ(findNominal(entries, Quantity{595, 10}), 0);
    EXPECT_EQ(findNominal(entries, Quantity::whole(0)), 0);
    EXPECT_EQ(findNominal(entries, Quantity::whole(-1)), 2); // past the end
    const std::vector<NominalEntry> open = {{3, 1, 0, Quantity::whole(-1), Quantity::whole(-1)}};
    EXPECT_EQ(findNominal(open, Quantity::whole(-5)), 0);
}

TEST(MoneyTextTest, ItemTextsPadTheUnitToSevenCharacters)
{
    // The price is right-aligned in six characters, then "за" and the unit fill seven. Flag 0 puts
    // "усл" in place of the given unit, and no unit leaves seven blanks.
    EXPECT_EQ(nominalItemText(500, 0, QStringLiteral("шт"), QStringLiteral("Копия")), QStringLiteral("  5.00 за усл Копия"));
    EXPECT_EQ(nominalItemText(400, 1, QStringLiteral("шт"), QStringLiteral("От 11")), QStringLiteral("  4.00 за шт  От 11"));
    EXPECT_EQ(nominalItemText(12345, 1, QString(), QStringLiteral("x")), QStringLiteral("123.45        x"));
    // Pay type texts are not padded: flag 0 reads "за услугу", and a missing unit leaves the price
    // and one blank.
    EXPECT_EQ(payTypeItemText(50, 0, QStringLiteral("мин")), QStringLiteral("  0.50 за услугу"));
    EXPECT_EQ(payTypeItemText(50, 1, QStringLiteral("мин")), QStringLiteral("  0.50 за мин"));
    EXPECT_EQ(payTypeItemText(50, 1, QString()), QStringLiteral("  0.50 "));
}

} // namespace
} // namespace workstation
