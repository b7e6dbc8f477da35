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

TEST(TlgPayHandOff, PriceGridAndTheCheckRequest)
{
    FakePayInSeam payIn;
    TariffResult r;
    r.gridRows = {{"Кому", "ИВАНОВУ"}, {"Такса", "15.00"}};
    FillPayInPriceGrid(payIn, r);
    EXPECT_EQ(QStringList({"TrimPriceGrid", "AddPriceRow Кому=ИВАНОВУ", "AddPriceRow Такса=15.00"}), payIn.calls);

    const QByteArray packet = CheckRequestPacket(0x01020304);
    // Blanks between the words are skipped by fromHex.
    const QByteArray expected
        = QByteArray::fromHex("01000000 02000000 cc000000 00000000 00000000 01000000 04030201") + QByteArray(28, '\0');
    EXPECT_EQ(expected, packet);
    EXPECT_EQ(56, packet.size());

    // Choosing another shift is not built yet.
    testsupport::ScopedScriptedUi ui;
    PayInSeam null;
    EXPECT_FALSE(null.SelectOtherSmena(*ui, true, false).has_value());
    ASSERT_EQ(1, ui->lines.size());
    EXPECT_TRUE(ui->lines[0].endsWith("Эта функция в данной версии программы не установлена"));
}

} // namespace
