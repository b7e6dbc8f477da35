/*
 * Tests actions on rows of the payments list: which popup items a row enables, and how selected
 * unprinted rows become composite check requests. It also covers the composite check's texts and
 * sum, where building stops at a bad row, and the statement that sets a check number.
 */
#include "workstation/payments/payrowactions.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

PayRow unprinted(int id, int session = 0)
{
    PayRow row;
    row.id = id;
    row.payCode = 20;
    row.paySourceNumber = -1;
    row.paySource = 1;
    row.cost = 100;
    row.sessionId = session;
    row.sessionText = QString::number(session);
    row.name = QStringLiteral("Ксерокопирование");
    row.attrib = QStringLiteral("2");
    return row;
}

TEST(PayRowActions, EnablingTable)
{
    PayRow printed = unprinted(1);
    printed.paySourceNumber = 17;
    // Both refund modes, 1 and 2, are offered. {true, 1, 0} keeps only the full refund, and an
    // empty value offers neither.
    const PayTypeRefunds both{true, 1, 2};
    const struct {
        const char* what;
        PayRow row;
        PayTypeRefunds type;
        bool useCash;
        bool oneRow;
        PopupEnabling expected; // print, partial, full, number
    } cases[] = {
        {"unprinted, cash on", unprinted(1), both, true, true, {true, false, false, false}},
        {"unprinted, cash on, register took it",
         [] {
             auto r = unprinted(1);
             // With cashGet 1, entering a check number is offered next to printing.
             r.cashGet = 1;
             return r;
         }(),
         both,
         true,
         true,
         {true, false, false, true}},
        {"unprinted, cash off", unprinted(1), both, false, true, {false, false, false, true}},
        {"unprinted, two rows", unprinted(1), both, false, false, {false, false, false, false}},
        {"unprinted card payment",
         [] {
             auto r = unprinted(1);
             // Source 3 greys every item even for a single unprinted row.
             r.paySource = 3;
             return r;
         }(),
         both,
         false,
         true,
         {false, false, false, false}},
        {"printed", printed, both, true, true, {false, true, true, false}},
        {"printed, two rows", printed, both, true, false, {false, false, false, false}},
        {"printed, full refunds only", printed, PayTypeRefunds{true, 1, 0}, true, true, {false, false, true, false}},
        {"printed, unknown type", printed, PayTypeRefunds{}, true, true, {false, false, false, false}},
        {"printed refund",
         [&] {
             auto r = printed;
             // A refund row, a row already refunded and a row of zero cost each grey every item.
             r.payRefund = 1;
             return r;
         }(),
         both,
         true,
         true,
         {false, false, false, false}},
        {"already refunded",
         [&] {
             auto r = printed;
             r.idChildRefund = 9;
             return r;
         }(),
         both,
         true,
         true,
         {false, false, false, false}},
        {"zero cost",
         [&] {
             auto r = printed;
             r.cost = 0;
             return r;
         }(),
         both,
         true,
         true,
         {false, false, false, false}},
        {"empty check number reads as printed",
         [] {
             auto r = unprinted(1);
             // A check number of 0 is not negative, so the row reads as printed: both refunds, no
             // printing.
             r.paySourceNumber = 0;
             return r;
         }(),
         both,
         true,
         true,
         {false, true, true, false}},
    };
    for (const auto& c : cases) {
        // oneRow false greys every item in the shown cases, printed or not.
        const PopupEnabling e = EnablePopupItems(c.row, c.type, c.useCash, c.oneRow);
        EXPECT_EQ(e.printCheck, c.expected.printCheck) << c.what;
        EXPECT_EQ(e.partialRefund, c.expected.partialRefund) << c.what;
        EXPECT_EQ(e.fullRefund, c.expected.fullRefund) << c.what;
        EXPECT_EQ(e.enterCheckNumber, c.expected.enterCheckNumber) << c.what;
    }
}

TEST(PayRowActions, CompositeChecksHoldAtMostEightIds)
{
    // Rows go in selection order, eight ids per request: 9 rows give 8 and 1, 17 give 8, 8 and 1.
    // Unused slots are zero, and every request carries command 204, source 1 and target 2.
    for (const auto& [rows, counts] :
         std::vector<std::pair<int, std::vector<int>>>{{2, {2}}, {8, {8}}, {9, {8, 1}}, {16, {8, 8}}, {17, {8, 8, 1}}}) {
        std::vector<PayRow> selected;
        for (int i = 1; i <= rows; ++i)
            selected.push_back(unprinted(100 + i, 5));
        const CompositeCheck check = BuildCompositeCheck(selected);
        ASSERT_TRUE(check.ok) << rows;
        ASSERT_EQ(check.requests.size(), counts.size()) << rows;
        int next = 101;
        for (size_t r = 0; r < counts.size(); ++r) {
            const CHECK_REQUEST& request = check.requests[r];
            EXPECT_EQ(request.count, counts[r]);
            EXPECT_EQ(request.command, 204);
            EXPECT_EQ(request.source, 1);
            EXPECT_EQ(request.target, 2);
            for (int i = 0; i < request.count; ++i)
                EXPECT_EQ(request.ids[size_t(i)], next++);
            for (int i = request.count; i < CHECK_REQUEST::kMaxIds; ++i)
                EXPECT_EQ(request.ids[size_t(i)], 0);
        }
    }
}

TEST(PayRowActions, CompositeTextsAndSum)
{
    // The sum is 1200 + 5 = 1205. The confirmation lists each row with its price in rubles, adding
    // the phone, account and place only where set. Lines end in "\r\n" except the last, which is
    // followed by the dashes and the total.
    PayRow first = unprinted(7, 3);
    first.cost = 1200;
    first.phone = QStringLiteral("9131112233");
    first.wpNumber = 4;
    PayRow second = unprinted(8, 3);
    second.cost = 5;
    second.account = QStringLiteral("555");
    const CompositeCheck check = BuildCompositeCheck({first, second});
    ASSERT_TRUE(check.ok);
    EXPECT_EQ(check.sum, 1205);
    EXPECT_EQ(check.journal,
              QStringLiteral("Печать составного чека платежей ID= 7 name=Ксерокопирование ID= 8 "
                             "name=Ксерокопирование"));
    EXPECT_EQ(check.ConfirmationText(2),
              QStringLiteral("1.  Ксерокопирование  Цена=12.00  Атриб=2  Тел=9131112233  Место=4  Сеанс=3\r\n"
                             "2.  Ксерокопирование  Цена=0.05  Атриб=2  Счет=555  Сеанс=3\n-----------------\n"
                             "Итого позиций 2 на сумму 12.05"));
}

TEST(PayRowActions, CompositeStopsAtTheFirstFailingRow)
{
    // Copies the row, applies the change and returns the copy.
    const auto with = [](PayRow row, auto change) {
        change(row);
        return row;
    };
    const struct {
        const char* what;
        PayRow bad;
        const char* journal;
        const char* message;
    } cases[] = {
        {"no id", with(unprinted(0), [](PayRow&) {}), " Ошибка определения ID платежа", "Ошибка определения ID платежа"},
        {"other session", unprinted(9, 6), "Смешение чеков из разных сеансов", "Смешение чеков из разных сеансов"},
        {"advance", with(unprinted(9), [](PayRow& r) { r.payCode = 0; }), "В списке присутствует аванс",
         "В списке присутствует аванс"},
        {"refund", with(unprinted(9), [](PayRow& r) { r.payRefund = 1; }), "В списке присутствует возврат",
         "В списке присутствуют возвраты"},
        {"printed", with(unprinted(9), [](PayRow& r) { r.paySourceNumber = 0; }), "В списке напечатанный чек",
         "В списке напечатанный чек"},
    };
    for (const auto& c : cases) {
        // The good first row proves the journal grows row by row. A failure leaves no requests,
        // even for rows already read.
        const CompositeCheck check = BuildCompositeCheck({unprinted(5), c.bad, unprinted(6)});
        EXPECT_FALSE(check.ok) << c.what;
        EXPECT_TRUE(check.requests.empty()) << c.what;
        EXPECT_EQ(check.message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(check.journal,
                  QStringLiteral("Печать составного чека платежей ID= 5 name=Ксерокопирование") + QString::fromUtf8(c.journal))
            << c.what;
    }
}

TEST(PayRowActions, CheckNumberUpdateAcceptsUntakenRowsOnlyWithoutCash)
{
    // With the flag true only rows whose cash_get is 1 are updated, to 2; with it false, 0 or 1 is
    // accepted. In both cases only unprinted cash rows of that id qualify.
    EXPECT_EQ(CheckNumberUpdateSql(QStringLiteral("winzelk"), 77, 12, true),
              QStringLiteral("UPDATE `winzelk`.payments  SET cash_get = 2,  pay_source_number = 77, cash_dt = now() "
                             "WHERE  pay_source_number<0 AND pay_source = 1 AND id = 12 and cash_get=1 "));
    EXPECT_TRUE(CheckNumberUpdateSql(QStringLiteral("winzelk"), 999999, 12, false)
                    .endsWith(QStringLiteral(" and (cash_get=0 or cash_get=1) ")));
}

} // namespace
} // namespace workstation
