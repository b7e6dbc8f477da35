/*
 * Tests Quantity's decimal parsing, its truncating product at the edges of int64, and exact
 * comparison of fractions.
 */
#include "workstation/core/money/quantity.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace workstation {
namespace {

TEST(QuantityTest, DecimalQuantitiesMultiplyExactly)
{
    // Products are truncated toward zero: 2.5*3 = 7.5 gives 7, -2.5*3 gives -7, and .5*401 = 200.5
    // gives 200.
    const struct {
        const char* text;
        int price;
        std::int64_t cost;
    } cases[] = {
        {"2.1", 100, 210}, {"0.29", 100, 29}, {"1.15", 100, 115}, {"3", 500, 1500},
        {"2.5", 3, 7},     {"-2.5", 3, -7},   {".5", 401, 200},
    };
    for (const auto& c : cases) {
        const auto quantity = Quantity::fromDecimalText(QString::fromUtf8(c.text));
        ASSERT_TRUE(quantity) << c.text;
        EXPECT_EQ(quantity->timesTruncated(c.price), c.cost) << c.text;
    }
    // "9223372036854775808" is one past INT64_MAX, and the last text has nineteen decimals, one
    // more than allowed.
    for (const char* text : {"", "-", ".", "1.2.3", "1e3", "12a", "１", "9223372036854775808", "0.0000000000000000001"})
        EXPECT_FALSE(Quantity::fromDecimalText(QString::fromUtf8(text))) << text;
    // The edges: the largest count, eighteen decimals, a sign given.
    const struct {
        const char* text;
        Quantity value;
    } edges[] = {
        {"9223372036854775807", {INT64_MAX, 1}},
        {"-9223372036854775807", {-INT64_MAX, 1}},
        {"0.000000000000000001", {1, 1000000000000000000}},
        {"+2.", {2, 1}},
    };
    // Checks num and den exactly as parsed, with no reduction; eighteen decimals give den 10^18.
    for (const auto& e : edges) {
        const auto quantity = Quantity::fromDecimalText(QString::fromUtf8(e.text));
        ASSERT_TRUE(quantity) << e.text;
        EXPECT_EQ(quantity->num, e.value.num) << e.text;
        EXPECT_EQ(quantity->den, e.value.den) << e.text;
    }
    // A product past the range stops at its end.
    EXPECT_EQ(Quantity::whole(INT64_MAX).timesTruncated(2), INT64_MAX);
    // -INT64_MAX * 2 clamps to INT64_MIN, just as the positive case clamps to INT64_MAX.
    EXPECT_EQ(Quantity::whole(-INT64_MAX).timesTruncated(2), INT64_MIN);
}

TEST(QuantityTest, FractionsCompareExactly)
{
    // The last cases need 128-bit cross products, since INT64_MAX times 3 or 2 does not fit in
    // int64; 1/3 against 0.333333333 shows the difference is not lost.
    const struct {
        Quantity a;
        Quantity b;
        int order;
    } cases[] = {
        {{1, 3}, {2, 6}, 0},
        {{-1, 3}, {1, 3}, -1},
        {{1, 3}, {333333333, 1000000000}, 1},
        {{INT64_MAX, 1}, {INT64_MAX - 1, 1}, 1},
        {{INT64_MAX, 3}, {INT64_MAX, 2}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare(c.a, c.b), c.order) << c.a.num << '/' << c.a.den << " to " << c.b.num << '/' << c.b.den;
        EXPECT_EQ(compare(c.b, c.a), -c.order);
    }
}

} // namespace
} // namespace workstation
