#include "workstation/telegrams/entry/tlgfieldtext.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

TEST(TlgFieldTextTest, AFieldKeepsWhatCodePage1251CarriesAndOneLine)
{
    const struct {
        const char* typed;
        int cursor;
        bool oneLine;
        const char* kept;
        int keptCursor;
        const char* refused; // the characters named, "" when all was taken
        bool joined;
    } cases[] = {
        {"ЛЕНИНА 5 КВ 2", 13, true, "ЛЕНИНА 5 КВ 2", 13, "", false},
        {"№ 5 «ДОМ» — €", 13, true, "№ 5 «ДОМ» — €", 13, "", false},
        {"ЛЕНИНА 5\nКВ 2", 13, true, "ЛЕНИНА 5 КВ 2", 13, "", true},
        {"А\tБ\r\nВ", 6, true, "А Б  В", 6, "", true},
        {"RENÉE 😀 HELLO", 14, false, "RENE  HELLO", 11, "«É», «😀»", false},
        {"😀😀А", 2, false, "А", 0, "«😀»", false}, // named once; the cursor stays before А
        {"СТРОКА\nДРУГАЯ", 13, false, "СТРОКА\nДРУГАЯ", 13, "", false},
        {"Ω\nЖ", 3, true, " Ж", 2, "«Ω»", true},
    };
    for (const auto& test : cases) {
        const TlgFieldText taken = TakeTlgFieldText(QString::fromUtf8(test.typed), test.cursor, test.oneLine);
        EXPECT_EQ(QString::fromUtf8(test.kept), taken.text) << test.typed;
        EXPECT_EQ(test.keptCursor, taken.cursor) << test.typed;
        EXPECT_EQ(QString::fromUtf8(test.refused).isEmpty() && !test.joined, taken.refusal.isEmpty()) << test.typed;
        if (*test.refused) {
            EXPECT_TRUE(taken.refusal.startsWith(QStringLiteral("Не принято: ") + QString::fromUtf8(test.refused)
                                                 + QStringLiteral(" — этих знаков нет в кодовой странице телеграммы (1251)")))
                << taken.refusal.toStdString();
        }
        EXPECT_EQ(test.joined, taken.refusal.contains(QStringLiteral("заменены пробелом"))) << test.typed;
    }
}

} // namespace
} // namespace workstation
