#include "workstation/config/paytypes/paytypesql.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

const EscapeText kBackslash = [](const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return escaped;
};

TEST(PaytypeSqlTest, NumbersThatMayEnterAStatement)
{
    const struct {
        const char* text;
        std::optional<int> whole;
        bool decimal;
    } cases[] = {
        {"5", 5, true},
        {" -1 ", -1, true},
        {"", std::nullopt, false},
        {"x", std::nullopt, false},
        {"1.5", std::nullopt, true},
        {"1,5", std::nullopt, false},
        {"5; drop", std::nullopt, false},
        {"99999999999", std::nullopt, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadWholeNumber(QString::fromUtf8(c.text)), c.whole) << c.text;
        EXPECT_EQ(IsDecimalNumber(QString::fromUtf8(c.text)), c.decimal) << c.text;
    }
    EXPECT_EQ(WholeNumberOrZero(QStringLiteral("x")), 0);
}

TEST(PaytypeSqlTest, UpdateHasEveryPieceInOrderWithEscapedTexts)
{
    PaytypeFields f;
    f.code = 7;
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
    EXPECT_EQ(PaytypeSaveSql(f, false, kBackslash),
              QStringLiteral("update paytypes SET code=7,name='O\\'Brien \\\\ ',short_name='s',cost=1250,unit=3,"
                             "attr_field_name='a',check_type=0,vendor_code=NULL,phone_length=10,account_length=8,"
                             "attr_length=5,attr_prefix='№',attr_is_number=1,date_interval_input=0,print_on_check=0,"
                             "send_to_DB=1,nds_input=6,receive=7,refund=3,account_input=1,phone_input=2,attr_input=4,"
                             "pay_sources=5,report_number = 9,skidka = 15 where code =7"));
    f.vendorCode = 2;
    EXPECT_TRUE(PaytypeSaveSql(f, true, kBackslash).startsWith(QStringLiteral("insert into paytypes SET code=7,")));
    EXPECT_TRUE(PaytypeSaveSql(f, true, kBackslash).contains(QStringLiteral(",vendor_code=2,")));
    EXPECT_FALSE(PaytypeSaveSql(f, true, kBackslash).contains(QStringLiteral("where")));
}

TEST(PaytypeSqlTest, SubTypeQueriesPutTheCodeAfterALiteralZero)
{
    EXPECT_EQ(AvailableSubTypesQuery(QString()), QStringLiteral("select * from paytypes where parent_code<>0 and code<>0"));
    EXPECT_EQ(SubTypesQuery(QStringLiteral("26")), QStringLiteral("select * from paytypes where parent_code=026"));
}

} // namespace
