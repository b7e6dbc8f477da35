/*
 * Checks that the subscriber card window fills its card from a raw answer buffer, and that a later
 * answer reuses the same card and replaces every value the earlier one set. The helper lays out
 * such a buffer by the format's offsets. The test passes it to SubscriberCardWindow::Fill with
 * scripted UI services.
 */
#include "workstation/core/modulescripts/widgets/tfrmfullinfo.h"

#include "platform/codepage.h"
#include "testsupport/scriptedui.h"
#include "testsupport/widgetclipcheck.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace workstation;
using namespace subscribercard;

namespace {

// Builds a zero-filled answer of kLength bytes. The account and the Cp1251-encoded address are
// copied without terminators, so the zero fill ends them. Each vendor takes the next kVendorSize
// slot, holding its id, the name "Vendor" and its payment, each copied as raw bytes.
std::vector<unsigned char> answer(const char* account, std::initializer_list<std::pair<int, double>> vendors)
{
    std::vector<unsigned char> bytes(kLength, 0);
    std::memcpy(bytes.data() + kAccountOffset, account, std::strlen(account));
    const QByteArray address = platform::fromUnicode(QStringLiteral("ул. Почтовая, 1"), platform::CodePage::Cp1251);
    std::memcpy(bytes.data() + kAddressOffset, address.constData(), size_t(address.size()));
    int slot = 0;
    for (const auto& [id, payments] : vendors) {
        const int at = kVendorsOffset + slot++ * kVendorSize;
        std::memcpy(bytes.data() + at, &id, sizeof id);
        std::memcpy(bytes.data() + at + kVendorNameOffset, "Vendor", 6);
        std::memcpy(bytes.data() + at + kVendorPaymentsOffset, &payments, sizeof payments);
    }
    return bytes;
}

} // namespace

TEST(TfrmFullInfoTest, EachAnswerReplacesTheLast)
{
    testsupport::ScriptedUi ui;
    int vendor = 0;
    // The first callable reads vendor by reference, so setting vendor before the second Fill
    // changes what the window sees.
    SubscriberCardWindow window(ui, {[&vendor] { return vendor; }, [] { return QStringLiteral("3:33;"); }});
    const auto first = answer("111", {{2, -10.0}, {98, -5.0}, {4, 3.0}});
    window.Fill(first.data(), int(first.size()));
    TfrmFullInfo* card = window.Card();
    ASSERT_NE(nullptr, card);
    EXPECT_EQ(QStringLiteral("Карточка абонента"), card->windowTitle());
    EXPECT_TRUE(card->PrintCheck()->isChecked());
    EXPECT_EQ(QStringLiteral("111"), card->Account()->text());
    EXPECT_EQ(QStringLiteral("ул. Почтовая, 1"), card->Address()->text());
    ASSERT_EQ(4, card->Vendors()->rowCount());
    EXPECT_EQ(QStringLiteral("Баланс"), card->Cell(3, 0));
    EXPECT_EQ(QStringLiteral("-10.00"), card->Cell(3, 1));
    EXPECT_EQ(QStringLiteral("3.00"), card->Cell(3, 2));
    EXPECT_EQ(QStringLiteral("Итого"), card->Cell(0, 3));
    // The expected total -7.00 is the sum of the -10.00 and 3.00 shown in columns 1 and 2 of the
    // same row.
    EXPECT_EQ(QStringLiteral("-7.00"), card->Cell(3, 3));
    EXPECT_EQ(QStringLiteral("7.00"), card->AbonCash()->text());
    EXPECT_EQ(2, card->Count());
    EXPECT_EQ(33, card->PayCode(0)); // 3 replaced by the setting
    EXPECT_EQ(5, card->PayCode(1));
    EXPECT_TRUE(testsupport::checkWindow(*card, QStringLiteral("tfrmfullinfo")).isEmpty());

    // A shorter answer clears what the last one left.
    vendor = 98;
    const auto second = answer("222", {{98, 4.0}});
    window.Fill(second.data(), int(second.size()));
    // Fill keeps the card it built, so the pointer taken after the first answer stays valid.
    EXPECT_EQ(card, window.Card());
    EXPECT_EQ(QStringLiteral("222"), card->Account()->text());
    ASSERT_EQ(3, card->Vendors()->rowCount());
    EXPECT_EQ(QStringLiteral("4.00"), card->Cell(3, 1));
    EXPECT_EQ(QString(), card->AbonCash()->text());
    EXPECT_EQ(1, card->Count());
    EXPECT_EQ(205, card->PayCode(0));
    EXPECT_EQ(0, card->PayCode(1));
}
