/*
 * Table tests for the money text functions: each case gives an input and its expected result, and
 * any failure is tagged with that input.
 */
#include "workstation/core/money/moneytext.h"

#include <gtest/gtest.h>

#include <climits>

namespace workstation {
namespace {

TEST(MoneyTextTest, OneTextForEveryAmount)
{
    // One kopeck count is checked in both renderings; the width affects only formatRoubles.
    // LLONG_MIN shows that split handles the magnitude that has no positive int64.
    const struct {
        std::int64_t kopecks;
        int width;
        const char* text;
        const char* grouped;
    } cases[] = {
        {0, 0, "0.00", "0.00"},
        {5, 0, "0.05", "0.05"},
        {-50, 0, "-0.50", "-0.50"},
        {-5, 0, "-0.05", "-0.05"},
        {-150, 0, "-1.50", "-1.50"},
        {-100000, 0, "-1000.00", "-1 000.00"},
        {1178, 0, "11.78", "11.78"},
        {-123456, 0, "-1234.56", "-1 234.56"},
        {2147483647, 0, "21474836.47", "21 474 836.47"},
        {100000000, 0, "1000000.00", "1 000 000.00"},
        {-50, 6, "    -0.50", "-0.50"},
        {123456, 6, "  1234.56", "1 234.56"},
        {500, 3, "  5.00", "5.00"},
        {123456789, 3, "1234567.89", "1 234 567.89"},
        {12345, 0, "123.45", "123.45"}, // three digits: no blank before the first
        {12345678, 0, "123456.78", "123 456.78"},
        {LLONG_MIN, 0, "-92233720368547758.08", "-92 233 720 368 547 758.08"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRoubles(c.kopecks, c.width), QString::fromUtf8(c.text)) << c.kopecks;
        EXPECT_EQ(formatRoublesGrouped(c.kopecks), QString::fromUtf8(c.grouped)) << c.kopecks;
    }
}

TEST(MoneyTextTest, ParseHmsNeedsThreeWholeParts)
{
    Quantity hours;
    // 1:30:00 is 5400/3600, which compares equal to 3/2 even though it is not reduced.
    ASSERT_TRUE(ParseHms(QStringLiteral("1:30:00"), hours));
    EXPECT_EQ(compare(hours, Quantity{3, 2}), 0);
    ASSERT_TRUE(ParseHms(QStringLiteral("0:06:00"), hours));
    // 360/3600 times 100 gives exactly 10, with no binary rounding.
    EXPECT_EQ(hours.timesTruncated(100), 10); // 0.1 h exactly

    // Refused inputs: fewer than two colons, a non-numeric part, an empty seconds part, and an
    // extra colon left in the seconds text.
    for (const char* text : {"1:30", "1", "a:0:0", "1:x:0", "1:0:", "1:0:0:0", ""})
        EXPECT_FALSE(ParseHms(QString::fromUtf8(text), hours)) << text;
}

TEST(MoneyTextTest, RoublesReadAsFloatingPointAreTheNearestKopeck)
{
    // 1.005 and 2.675 are stored slightly low as doubles, so printf rounds them down; -0.001 gives
    // 0 rather than a negative count.
    const struct {
        double roubles;
        std::int64_t kopecks;
    } cases[] = {
        {0.29, 29}, {-0.29, -29}, {0.0, 0}, {-0.001, 0}, {1.005, 100}, {2.675, 267}, {-50.5, -5050}, {21474836.47, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.kopecks, KopecksOfRoubles(c.roubles)) << c.roubles;
}

TEST(MoneyTextTest, ATypedAmountIsTakenAsShownOrRefusedWithItsReason)
{
    using P = AmountProblem;
    // Besides the basic forms, these cases show that a trailing newline passes but an inner one
    // does not, that fullwidth digits are refused, and that a leading zero does not count toward
    // the ten-digit cap.
    const struct {
        const char* typed;
        std::int64_t kopecks;
        AmountProblem problem;
    } cases[] = {
        {"200", 20000, P::None},
        {"3,75", 375, P::None},
        {"3.75", 375, P::None},
        {"500,50", 50050, P::None},
        {" 12.5 ", 1250, P::None},
        {".5", 50, P::None},
        {"7.", 700, P::None},
        {"0", 0, P::None},
        {"0.53", 53, P::None},
        {"100.500", 10050, P::None},
        {"1 000,50", 100050, P::None},
        {"00012", 1200, P::None},
        {"21474836.47", 2147483647, P::None},
        {"021474836.47", 2147483647, P::None},
        {"000000000000012", 1200, P::None}, // leading zeros count for no digits
        {"", 0, P::Empty},
        {"   ", 0, P::Empty},
        {"abc", 0, P::NotAnAmount},
        {"1e5", 0, P::NotAnAmount},
        {".", 0, P::NotAnAmount},
        {"1.2.3", 0, P::NotAnAmount},
        {"1,2.3", 0, P::NotAnAmount},
        {"12a", 0, P::NotAnAmount},
        {"0x10", 0, P::NotAnAmount},
        {"12\n", 1200, P::None},
        {"1\n2", 0, P::NotAnAmount},
        {"12'; drop", 0, P::NotAnAmount},
        {"１２", 0, P::NotAnAmount},
        {"100.005", 0, P::TooManyDecimals},
        {"12.567", 0, P::TooManyDecimals},
        {"-5", 0, P::Negative},
        {"-0.50", 0, P::Negative},
        {"21474836.48", 0, P::PastLimit},
        {"99999999999", 0, P::PastLimit},
        {"99999999999999999999999", 0, P::PastLimit},
    };
    // A refused amount must also report 0 kopecks, and ok() must agree with the problem.
    for (const auto& c : cases) {
        const AmountReading reading = ReadAmount(QString::fromUtf8(c.typed));
        EXPECT_EQ(int(reading.problem), int(c.problem)) << c.typed;
        EXPECT_EQ(reading.kopecks, c.kopecks) << c.typed;
        EXPECT_EQ(reading.ok(), c.problem == P::None) << c.typed;
    }
}

TEST(MoneyTextTest, TheReasonNamesTheFieldAndTheLimit)
{
    using P = AmountProblem;
    // The field name stays the same so only the reason changes; PastLimit spells out the limit
    // through formatRoubles, and None gives an empty text.
    const struct {
        AmountProblem problem;
        const char* text;
    } cases[] = {
        {P::Empty, "Стоимость: сумма не указана"},
        {P::NotAnAmount, "Стоимость: не сумма (рубли, ',' или '.' и не более двух знаков)"},
        {P::TooManyDecimals, "Стоимость: не более двух знаков после ',' или '.'"},
        {P::Negative, "Стоимость: сумма не может быть меньше нуля"},
        {P::PastLimit, "Стоимость: больше предела кассы 21474836.47"},
        {P::None, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountProblemText(QStringLiteral("Стоимость"), c.problem), QString::fromUtf8(c.text)) << int(c.problem);
}

} // namespace
} // namespace workstation
