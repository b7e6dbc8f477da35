/*
 * Checks the paytypesql helpers as plain functions. One table runs typed texts through the
 * whole-number, count, price and bound readers; then the exact update text is checked with an
 * escaped name, and the sub-type queries with their literal-zero pasting.
 */
#include "workstation/config/paytypes/paytypesql.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// Backslashes are doubled before quotes are escaped; the other order would double the backslash
// just added in front of each quote.
const EscapeText kBackslash = [](const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return escaped;
};

TEST(PaytypeSqlTest, NumbersThatMayEnterAStatement)
{
    // What a typed field stores, or "!" and the start of its reason.
    const auto shown = [](const TypedField& typed) { return typed.ok() ? typed.stored : QLatin1Char('!') + typed.problem; };
    // Each row gives one text and what each reader makes of it: the whole number, a count with max
    // 255, a price and a bound.
    const struct {
        const char* text;
        std::optional<int> whole;
        const char* count; // as a length of at most 255
        const char* price;
        const char* bound;
    } cases[] = {
        {"5", 5, "5", "500", "5"},
        {" -1 ", -1, "!Длина: целое число от 0 до 255", "!Цена: сумма не может быть меньше нуля",
         "!Мин: не число (не меньше 0, ',' или '.')"},
        {"", std::nullopt, "0", "0", "!Мин: не число (не меньше 0, ',' или '.')"},
        {"x", std::nullopt, "!Длина: целое число от 0 до 255", "!Цена: не сумма (рубли, ',' или '.' и не более двух знаков)",
         "!Мин: не число (не меньше 0, ',' или '.')"},
        {"1.5", std::nullopt, "!Длина: целое число от 0 до 255", "150", "1.5"},
        {"3,75", std::nullopt, "!Длина: целое число от 0 до 255", "375", "3.75"},
        {"0.999", std::nullopt, "!Длина: целое число от 0 до 255", "!Цена: не более двух знаков после ',' или '.'", "0.999"},
        {"5; drop", std::nullopt, "!Длина: целое число от 0 до 255",
         "!Цена: не сумма (рубли, ',' или '.' и не более двух знаков)", "!Мин: не число (не меньше 0, ',' или '.')"},
        {"256", 256, "!Длина: целое число от 0 до 255", "25600", "256"},
        {"99999999999", std::nullopt, "!Длина: целое число от 0 до 255", "!Цена: больше предела кассы 21474836.47",
         "99999999999"},
    };
    // Rows worth noting: "256" is whole but above the count's 255; "99999999999" overflows int yet
    // passes as a bound; a blank is 0 for a count and a price but is refused as a bound.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ReadWholeNumber(text), c.whole) << c.text;
        EXPECT_EQ(shown(ReadCountField(QStringLiteral("Длина"), text, 255)), QString::fromUtf8(c.count)) << c.text;
        EXPECT_EQ(shown(ReadPriceField(QStringLiteral("Цена"), text)), QString::fromUtf8(c.price)) << c.text;
        EXPECT_EQ(shown(ReadBoundField(QStringLiteral("Мин"), text)), QString::fromUtf8(c.bound)) << c.text;
    }
    // A non-number gives 0, not a refusal.
    EXPECT_EQ(WholeNumberOrZero(QStringLiteral("x")), 0);
}

TEST(PaytypeSqlTest, UpdateHasEveryPieceInOrderWithEscapedTexts)
{
    PaytypeFields f;
    f.code = 7;
    // The quote and the backslash check that the escape is applied inside the quotes.
    f.name = QStringLiteral("O'Brien \\ ");
    f.shortName = QStringLiteral("s");
    f.cost = 1250;
    f.unit = 3;
    f.attrFieldName = QStringLiteral("a");
    f.checkType = 0;
    f.phoneLength = 10;
    f.accountLength = 8;
    f.attrLength = 5;
    f.attrPrefix = QStringLiteral("№");
    f.attrIsNumber = true;
    f.sendToDb = true;
    f.ndsInput = 6;
    f.receive = 7;
    f.refund = 3;
    f.accountInput = 1;
    f.phoneInput = 2;
    f.attrInput = 4;
    f.paySources = 5;
    f.reportNumber = 9;
    f.skidka = 15;
    // vendorCode is still unset here, so the update writes vendor_code=NULL; the flags left unset
    // write 0.
    EXPECT_EQ(PaytypeSaveSql(f, false, kBackslash),
              QStringLiteral("update paytypes SET code=7,name='O\\'Brien \\\\ ',short_name='s',cost=1250,unit=3,"
                             "attr_field_name='a',check_type=0,vendor_code=NULL,phone_length=10,account_length=8,"
                             "attr_length=5,attr_prefix='№',attr_is_number=1,date_interval_input=0,print_on_check=0,"
                             "send_to_DB=1,nds_input=6,receive=7,refund=3,account_input=1,phone_input=2,attr_input=4,"
                             "pay_sources=5,report_number = 9,skidka = 15 where code =7"));
    // A chosen vendor is written as its number.
    f.vendorCode = 2;
    EXPECT_TRUE(PaytypeSaveSql(f, true, kBackslash).startsWith(QStringLiteral("insert into paytypes SET code=7,")));
    EXPECT_TRUE(PaytypeSaveSql(f, true, kBackslash).contains(QStringLiteral(",vendor_code=2,")));
    // An insert has no where clause.
    EXPECT_FALSE(PaytypeSaveSql(f, true, kBackslash).contains(QStringLiteral("where")));
}

TEST(PaytypeSqlTest, SubTypeQueriesPutTheCodeAfterALiteralZero)
{
    // An empty code leaves just the literal 0.
    EXPECT_EQ(AvailableSubTypesQuery(QString()), QStringLiteral("select * from paytypes where parent_code<>0 and code<>0"));
    // The server reads 026 as 26.
    EXPECT_EQ(SubTypesQuery(QStringLiteral("26")), QStringLiteral("select * from paytypes where parent_code=026"));
}

} // namespace
