/*
 * Tests the pay-in dialog's rules: whether OK is enabled for a state of the controls and the
 * reason shown when it is not. It also covers cash parsing and change, the refund limit, quote
 * stripping from the attribute, the preselected pay source and the grouping of the service menu.
 * Every OK case starts from cashPayment and changes a few fields, so each shows the effect of
 * those fields alone.
 */
#include "workstation/payments/payinrules.h"
#include "workstation/payments/servicemenu.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace workstation {
namespace {

// A cash payment of 100.00 by a client of a pay type without phone or account.
PayInControls cashPayment()
{
    PayInControls c;
    // Amounts are kopecks: 10000 is 100.00, and 53 is 0.53 in the cases below.
    c.toPay = 10000;
    // Source 1 is the cash payment. The balance cases switch to 2 with the cash edit disabled.
    c.paySource = 1;
    c.hasPriceList = true;
    c.attributeValid = true;
    return c;
}

TEST(PayInRulesTest, EnableOKFollowsIdentityCashAndLimits)
{
    struct Case {
        const char* name;
        // A captureless lambda converts to this function pointer and edits the base payment in
        // place.
        void (*change)(PayInControls&);
        bool enabled;
    };
    // In the balance cases cashGiven holds the balance: 5000 against 4950 keeps OK greyed, while
    // 5000 against 4900 enables it. A telegram (payOrigin 1) is saved even without a client type
    // and over the refund limit.
    const Case cases[] = {
        {"untouched cash edit", [](PayInControls&) {}, true},
        {"50.00 typed for 100.00", [](PayInControls& c) { c.cashEdited = true, c.cashGiven = 5000; }, false},
        {"0.53 typed for 0.53", [](PayInControls& c) { c.cashEdited = true, c.cashGiven = 53, c.toPay = 53; }, true},
        {"phone of 10 with 9 typed", [](PayInControls& c) { c.phoneEnabled = true, c.phoneMaxLength = 10, c.phoneLength = 9; },
         false},
        {"phone of 10 typed", [](PayInControls& c) { c.phoneEnabled = true, c.phoneMaxLength = 10, c.phoneLength = 10; }, true},
        {"short phone but account filled",
         [](PayInControls& c) {
             // Nine of ten phone digits alone keep OK greyed (case above), but a filled account
             // satisfies the client's identity instead.
             c.phoneEnabled = true, c.phoneMaxLength = 10, c.phoneLength = 3;
             c.accountEnabled = true, c.accountEmpty = false;
         },
         true},
        {"balance 50.00 for 49.50",
         [](PayInControls& c) { c.paySource = 2, c.cashEditEnabled = false, c.cashGiven = 5000, c.toPay = 4950; }, false},
        {"balance 50.00 for 49.00",
         [](PayInControls& c) { c.paySource = 2, c.cashEditEnabled = false, c.cashGiven = 5000, c.toPay = 4900; }, true},
        {"attribute out of every range", [](PayInControls& c) { c.attributeEnabled = true, c.attributeValid = false; }, false},
        {"refund above the payment", [](PayInControls& c) { c.refundLimitOk = false; }, false},
        {"no client type", [](PayInControls& c) { c.clientChosen = false; }, false},
        {"telegram saved without payment",
         [](PayInControls& c) { c.payOrigin = 1, c.clientChosen = false, c.refundLimitOk = false; }, true},
    };
    for (const Case& test : cases) {
        // A fresh base for each case, so one case's changes never leak into the next.
        PayInControls c = cashPayment();
        test.change(c);
        const PayInDecision decision = PayInEnableOK(c);
        EXPECT_EQ(test.enabled, decision.enabled) << test.name;
        // Greyed, it says why.
        EXPECT_EQ(test.enabled, decision.reason.isEmpty()) << test.name << ": " << decision.reason.toStdString();
    }
    // The attribute's reason starts with its attributeName, followed by fixed text.
    PayInControls sheets = cashPayment();
    sheets.attributeEnabled = true;
    sheets.attributeValid = false;
    sheets.attributeName = QStringLiteral("Листов");
    EXPECT_EQ(QStringLiteral("Листов: не заполнено или неверно"), PayInEnableOK(sheets).reason);
}

TEST(PayInRulesTest, CashIsReadAsTypedAndARefusalSaysWhy)
{
    // Format problems are reported before the comparison with the amount due. Empty text reads as
    // too little. The limit 21474836.47 is the largest 32-bit int read as kopecks.
    const struct {
        const char* typed;
        bool enabled;
        const char* reason;
    } cases[] = {
        {"100", true, ""},
        {"100,00", true, ""},
        {"150.5", true, ""},
        {"100.005", false, "Наличные: не более двух знаков после ',' или '.'"},
        {"1e5", false, "Наличные: не сумма (рубли, ',' или '.' и не более двух знаков)"},
        {"abc", false, "Наличные: не сумма (рубли, ',' или '.' и не более двух знаков)"},
        {"99.99", false, "Наличные: меньше суммы к оплате"},
        {"", false, "Наличные: меньше суммы к оплате"},
        {"99999999999", false, "Наличные: больше предела кассы 21474836.47"},
    };
    for (const auto& test : cases) {
        PayInControls c = cashPayment();
        // The typed text is parsed against toPay, and its amount and problem are copied into the
        // controls as the dialog does.
        const CashChange cash = PayInChange(QString::fromUtf8(test.typed), c.toPay);
        c.cashEdited = true;
        c.cashGiven = cash.given;
        c.cashProblem = cash.problem;
        const PayInDecision decision = PayInEnableOK(c);
        EXPECT_EQ(test.enabled, decision.enabled) << test.typed;
        EXPECT_EQ(QString::fromUtf8(test.reason), decision.reason) << test.typed;
    }
    // The cost's reason comes first: it is what the cash is measured against.
    PayInControls c = cashPayment();
    // A cost problem outranks a cash problem set on the same controls.
    c.costProblem = QStringLiteral("Стоимость: сумма не указана");
    c.cashEdited = true;
    c.cashProblem = AmountProblem::NotAnAmount;
    EXPECT_EQ(QStringLiteral("Стоимость: сумма не указана"), PayInEnableOK(c).reason);
}

TEST(PayInRulesTest, RefundMayNotExceedTheRefundedCost)
{
    // The limit is inclusive: a partial refund of exactly 15000 against 15000 passes, and one
    // kopeck more does not. Payment mode is not limited.
    EXPECT_FALSE(PayInRefundLimitOk(true, RefundMode::Partial, true, 15000, 15001));
    EXPECT_TRUE(PayInRefundLimitOk(true, RefundMode::Partial, true, 15000, 15000));
    EXPECT_FALSE(PayInRefundLimitOk(true, RefundMode::Full, false, 15000, 0)); // list not open
    EXPECT_TRUE(PayInRefundLimitOk(true, RefundMode::Payment, false, 0, 99999));
    EXPECT_TRUE(PayInRefundLimitOk(false, RefundMode::Partial, false, 0, 99999)); // no client types
}

TEST(PayInRulesTest, ChangeIsExactToTheKopeck)
{
    // "0.53" is exactly 53 kopecks with no change. Too little cash gives change 0, never negative.
    // 112,10 against 100.05 gives 12.05.
    EXPECT_EQ(53, PayInChange(QStringLiteral("0.53"), 53).given);
    EXPECT_EQ(0, PayInChange(QStringLiteral("0.53"), 53).change);
    EXPECT_EQ(0, PayInChange(QStringLiteral("50.00"), 10000).change);
    EXPECT_EQ(1205, PayInChange(QStringLiteral("112,10"), 10005).change);
}

TEST(PayInRulesTest, AttributeLosesDoubleQuotesFirstOnePerChange)
{
    // Each call removes one quote and returns nullopt when none is left, which ends the loop.
    // Double quotes go first, left to right, and the single quote goes only after them.
    QString text = QStringLiteral("a\"b'c\"d");
    QStringList steps;
    while (const auto next = AttributeWithoutFirstQuote(text)) {
        text = *next;
        steps << text;
    }
    EXPECT_EQ(QStringList({QStringLiteral("ab'c\"d"), QStringLiteral("ab'cd"), QStringLiteral("abcd")}), steps);
}

TEST(PayInRulesTest, PaySourceTwoIsPreselectedUnlessFirst)
{
    // The result is the index of source 2: {1,2,3} gives 1. Both {2,1}, where 2 is already first,
    // and {1,3}, without a 2, give 0.
    EXPECT_EQ(1, PreselectedPaySource({1, 2, 3}));
    EXPECT_EQ(0, PreselectedPaySource({2, 1}));
    EXPECT_EQ(0, PreselectedPaySource({1, 3}));
    // Every '-' is dropped and the outer spaces go too.
    EXPECT_EQ(QStringLiteral("89131234567"), RemoveChars(QStringLiteral(" 8-913-123-45-67 "), QStringLiteral("-")));
}

// Flattens a menu for comparison: a leaf is its caption, and a group is its caption followed by
// its children's captions in brackets.
QStringList shape(const std::vector<std::shared_ptr<ServiceMenuItem>>& items)
{
    QStringList out;
    for (const auto& item : items) {
        if (!item->isGroup()) {
            out << item->caption;
            continue;
        }
        QStringList children;
        for (const auto& child : item->children)
            children << child->caption;
        out << item->caption + QStringLiteral("[") + children.join(u',') + QStringLiteral("]");
    }
    return out;
}

TEST(PayInRulesTest, ServiceMenuGroupsNeighboursByFirstWord)
{
    // The expected shape pins the result: three Оплата items and Оплата света form one group at
    // the first one's place, Оплата газа stays alone after Телеграмма, and the two Я items stay
    // ungrouped.
    const auto menu = BuildServiceMenu({{QStringLiteral("Оплата сотовой"), 40},
                                        {QStringLiteral("Оплата телефона"), 41},
                                        {QStringLiteral("Оплата интернета"), 42},
                                        {QStringLiteral("Телеграмма"), 1},
                                        {QStringLiteral("Оплата газа"), 43},
                                        {QStringLiteral("Оплата света"), 44},
                                        {QStringLiteral("Я б"), 5},
                                        {QStringLiteral("Я в"), 6}});
    EXPECT_EQ(
        QStringList({QStringLiteral("Оплата[Оплата сотовой,Оплата телефона,Оплата интернета,Оплата света]"),
                     QStringLiteral("Телеграмма"), QStringLiteral("Оплата газа"), QStringLiteral("Я б"), QStringLiteral("Я в")}),
        shape(menu));
}

TEST(PayInRulesTest, ServiceMenuItemsWithoutCodeStayAndAreSkipped)
{
    // An item with code 0 stays in the menu as a plain item, ahead of the group its neighbours
    // still form.
    const auto menu = BuildServiceMenu({{QStringLiteral("Связь мобильная"), 7},
                                        {QStringLiteral("Связь разделитель"), 0},
                                        {QStringLiteral("Связь городская"), 8}});
    EXPECT_EQ(QStringList({QStringLiteral("Связь разделитель"), QStringLiteral("Связь[Связь мобильная,Связь городская]")}),
              shape(menu));
}

} // namespace
} // namespace workstation
