#include "platform/decimalinput.h"

#include <gtest/gtest.h>

using platform::decimalInputText;

TEST(DecimalInput, OneSeparatorRuleKeepsTheDigits)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"1.5", "1.5"},         {"2,5", "2.5"},
        {" 600,25 ", "600.25"}, {"1 000,50", "1000.50"},
        {"-0,01", "-0.01"},     {"12345678901234567890.0123456789", "12345678901234567890.0123456789"},
        {"1e10", "1e10"},       {"1,5e-3", "1.5e-3"},
        {"42", "42"},           {"", ""},
        {"1,000.5", "1,000.5"}, // ambiguous: left for the parser to refuse
        {"1.2.3", "1.2.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimalInputText(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored)) << c.typed;
}
