/*
 * Checks the calls that HandOffToPayIn and FillPayInPriceGrid make on a fake payment seam. The
 * seam records each call as text, so the order matters: attribute, caption, cost, client, then the
 * OK check, or no call at all when there is no dialog.
 */
#include "workstation/telegrams/tariff/tlgpayhandoff.h"
#include "workstation/telegrams/tests/fakepayinseam.h"

#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

using namespace workstation;
using workstation::test::FakePayInSeam;

namespace {

TEST(TlgPayHandOff, TheDialogGetsTheTelegramsCostAndClient)
{
    PayInHandOff h{"636000/04", true, 11, 1500, 270, 3};
    FakePayInSeam listed;
    // Client 3 is listed with flag 6, so the cost goes through SetCount and SetNdsFlag; in the
    // unlisted case below, the same 1500 and 270 go through as plain amount and tax.
    listed.clients = {{3, 6}};
    HandOffToPayIn(listed, h);
    EXPECT_EQ(QStringList({"SetAttribute 636000/04", "SetCaption Отправка телеграммы", "SetCount 11 1500", "SetNdsFlag 6",
                           "SelectClient 3", "CheckEnableOK"}),
              listed.calls);

    // A client type the dialog does not list: the plain amount and tax.
    FakePayInSeam unlisted;
    unlisted.priceList = false;
    h.sending = false;
    HandOffToPayIn(unlisted, h);
    EXPECT_EQ(QStringList({"SetAttribute 636000/04", "SetCaption Сохранение телеграммы в базе данных", "SetPlainAmount 1500",
                           "SetPlainTax 270", "SelectClient 3", "CheckEnableOK"}),
              unlisted.calls);

    FakePayInSeam none;
    none.dialog = false;
    HandOffToPayIn(none, h);
    EXPECT_TRUE(none.calls.isEmpty());
}

TEST(TlgPayHandOff, PriceGrid)
{
    FakePayInSeam payIn;
    TariffResult r;
    r.gridRows = {{"Кому", "ИВАНОВУ"}, {"Такса", "15.00"}};
    FillPayInPriceGrid(payIn, r);
    EXPECT_EQ(QStringList({"TrimPriceGrid", "AddPriceRow Кому=ИВАНОВУ", "AddPriceRow Такса=15.00"}), payIn.calls);
}

} // namespace
