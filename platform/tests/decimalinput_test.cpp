#include "platform/datetext.h"
#include "platform/decimalinput.h"

#include <gtest/gtest.h>

using platform::decimalInputText;

TEST(DecimalInput, OneSeparatorRuleKeepsTheDigits)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"1.5", "1.5"},
        {"2,5", "2.5"},
        {" 600,25 ", "600.25"},
        {"1 000,50", "1000.50"},
        {"-0,01", "-0.01"},
        {"12345678901234567890.0123456789", "12345678901234567890.0123456789"},
        {"1e10", "1e10"},
        {"1,5e-3", "1.5e-3"},
        {"42", "42"},
        {"", ""},
        {"1,000.5", "1,000.5"}, // ambiguous: left for the parser to refuse
        {"1.2.3", "1.2.3"},
        {"\t7,5\r\n", "7.5"},         // pasted with a tab and a line end
        {"1\u00a0000,50", "1000.50"}, // the no-break group separator
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimalInputText(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored)) << c.typed;
}

TEST(DateText, ServerDatesReadAsTheOperatorsDo)
{
    EXPECT_EQ(platform::displayDateText(QStringLiteral("2026-01-12")), QStringLiteral("12.01.2026"));
    EXPECT_EQ(platform::displayDateText(QStringLiteral("2026-01-12 10:05:00")), QStringLiteral("12.01.2026 10:05:00"));
    EXPECT_EQ(platform::displayDateText(QStringLiteral("12.01.2026")), QStringLiteral("12.01.2026"));
    EXPECT_EQ(platform::displayDateText(QStringLiteral("Иванова")), QStringLiteral("Иванова"));
}
