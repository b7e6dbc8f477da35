#include "workstation/payments/barcodereading.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

TEST(BarcodeReadingTest, TheTextBeforeTheFirstBlankIsAccountAndVendor)
{
    const struct {
        const char* reading;
        const char* account;
        int vendor; // -1: no number
    } cases[] = {
        {"123456701 1226S00", "1234567", 1},
        {"123456798 1226S00", "1234567", 98},
        {"12A456701 1226S00", "12A4567", 1},
        {"101 x", "1", 1},
        {"01 x", "", 1},              // the blank too early for an account
        {"1 x", "", -1},              // and for a vendor
        {"1234567890123456", "", -1}, // no blank
        {"12345X1 x", "12345", -1},
        {"1234+1 x", "1234", -1},
    };
    for (const auto& c : cases) {
        const BarcodeFields fields = SplitBarcodeReading(QString::fromUtf8(c.reading));
        EXPECT_EQ(fields.account, QString::fromUtf8(c.account)) << c.reading;
        EXPECT_EQ(fields.vendor.value_or(-1), c.vendor) << c.reading;
    }
    EXPECT_TRUE(IsDigitString(QString()));
    EXPECT_TRUE(IsDigitString(QStringLiteral("0123456789")));
    EXPECT_FALSE(IsDigitString(QStringLiteral("12A4")));
    EXPECT_FALSE(IsDigitString(QStringLiteral("١٢"))); // other scripts' digits are no account
}

TEST(BarcodeReadingTest, TheChecksumWeighsEachDigitBeforeTheS)
{
    const struct {
        const char* reading;
        bool fails;
    } cases[] = {
        {"12S37", false}, // 1*11 + 2*13
        {"12S38", true},
        {"2S2", true}, // under five characters
        {"1234", true},
        {"123S7", true}, // 'S' not third from the end
        {"12X37", true},
        {"12S3x", true}, // check digits no number
        {"000S00", false},
        {"54S07", false}, // sum 107: its last two digits, read as 7
        {"54S7x", true},
        {"38S37", false},  // sum 137 compared by 37
        {"1A2S41", false}, // a letter weighs nothing but takes its place
        {"1A2S37", true},
        {" 12S37 ", true},                  // the caller trims
        {"000001234567801 1226S52", false}, // the demo subscriber's bill
        {"000001234567801 1226S53", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarcodeChecksumFails(QString::fromUtf8(c.reading)), c.fails) << c.reading;
}

TEST(BarcodeReadingTest, MoneyTextsBecomeKopecks)
{
    const struct {
        const char* text;
        std::int64_t kopecks; // -1: no number
    } cases[] = {
        {"12.5", 1250},      {"12", 1200},    {"-3.05", -305},  {"300.00", 30000},
        {"-100.00", -10000}, {"0.005", 1},    {"12.344", 1234}, {"12.345", 1235},
        {"-0.999", -100},    {" 7,10 ", 710}, {"", -1},         {"-", -1},
        {"1.2.3", -1},       {"12a", -1},     {".5", 50},       {"9999999999999999", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoneyTextToKopecks(QString::fromUtf8(c.text)).value_or(-1), c.kopecks) << c.text;
}

TEST(BarcodeReadingTest, TheCardsCashGoesToTheVendorsInDebt)
{
    using Amounts = std::vector<std::int64_t>;
    const struct {
        std::int64_t cash;
        Amounts balances;
        Amounts amounts;
    } cases[] = {
        {30000, {-10000, -5000}, {25000, 5000}}, // the rest to the first vendor
        {5000, {-8000, -3000}, {5000, 0}},       // a debt above the cash takes what is left
        {10000, {2000, -3000}, {7000, 3000}},    // a vendor in credit gets only the rest
        {0, {-1000}, {0}},
        {5000, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitOverVendors(c.cash, c.balances), c.amounts) << c.cash;
}

} // namespace
} // namespace workstation
