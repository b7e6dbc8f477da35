/*
 * Checks how ReadSubscriberCard turns a raw card packet into display rows, totals, the proposed
 * cash amount, the vendor count and the pay codes, and checks PayTypeOfVendor and FormatMoney
 * directly. The Card helper builds a zero-filled buffer of kLength bytes using the layout
 * constants the reader uses, with the account already written. Each test fills fields and vendor
 * slots with chained calls, then calls read with the barcode vendor, the pay-code replacement list
 * and the length to hand over. Text is written in Cp1251, and amounts are written in the host's
 * native double layout.
 */
#include "workstation/core/modulescripts/subscribercard.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace workstation;
using namespace subscribercard;

namespace {

// One vendor slot's contents; an id of 0 leaves the slot looking empty to the reader.
struct Vendor {
    int id = 0;
    const char* name = "";
    double charges = 0;
    double payments = 0;
    double penalty = 0;
};

class Card {
public:
    // Every card gets the same 13-digit account, so tests need only add what they check.
    Card() { text(kAccountOffset, "1234567890123"); }

    // The text is encoded to Cp1251 and copied with no terminator written; the buffer starts
    // zeroed, so the bytes after the text stay zero.
    Card& text(int offset, const char* utf8)
    {
        const QByteArray bytes = platform::fromUnicode(QString::fromUtf8(utf8), platform::CodePage::Cp1251);
        std::memcpy(m_bytes.data() + offset, bytes.constData(), size_t(bytes.size()));
        return *this;
    }
    Card& vendor(int slot, const Vendor& v)
    {
        // Slots sit back to back from kVendorsOffset; for example, slot 2 starts at kVendorsOffset
        // + 2 * kVendorSize.
        const int at = kVendorsOffset + slot * kVendorSize;
        // The id is stored least significant byte first, so 98 becomes the bytes 98, 0, 0, 0.
        for (int i = 0; i < 4; ++i)
            m_bytes[size_t(at + i)] = (unsigned char)(unsigned(v.id) >> (8 * i));
        text(at + kVendorNameOffset, v.name);
        putDouble(at + kVendorChargesOffset, v.charges);
        putDouble(at + kVendorPaymentsOffset, v.payments);
        putDouble(at + kVendorPenaltyOffset, v.penalty);
        return *this;
    }
    // The defaults read the whole buffer, with no barcode vendor and the replacement list "9:9;",
    // which maps code 9 to itself.
    SubscriberCardData read(int barcodeVendor = 0, const QString& replace = QStringLiteral("9:9;"), int length = kLength) const
    {
        return ReadSubscriberCard(m_bytes.data(), length, barcodeVendor, replace);
    }

private:
    // The amount's bytes are copied as they are, so the reader must use the same double layout.
    void putDouble(int at, double value) { std::memcpy(m_bytes.data() + at, &value, sizeof value); }

    // Filled with zeros up front, so any slot or field left unset reads as id 0 or amount 0.
    std::vector<unsigned char> m_bytes = std::vector<unsigned char>(kLength, 0);
};

// An internet vendor whose name begins with the words that PayTypeOfVendor maps to code 28; it has
// a negative payment and no charges.
const Vendor kInternet{1, "Интернет по договору 15", 0, -150.50, 0};
// A phone vendor whose charges plus payments give a positive balance of -20.00 + 100.00 = 80.00.
const Vendor kPhone{2, "Телефон", -20.00, 100.00, 1.25};

} // namespace

TEST(SubscriberCard, FillsConsecutiveRowsTotalsAndCash)
{
    // Entries with id 0 before, between and after the shown ones leave no gaps.
    const SubscriberCardData card = Card()
                                        .text(kPhoneOffset, "83822123456")
                                        .text(kTypeOffset, "Население")
                                        .text(kNameOffset, "Сидоров И.И.")
                                        .vendor(0, kInternet)
                                        .vendor(2, kPhone)
                                        .read();
    EXPECT_EQ(QStringLiteral("1234567890123"), card.account);
    EXPECT_EQ(QStringLiteral("83822123456"), card.phone);
    EXPECT_EQ(QStringLiteral("Население"), card.type);
    EXPECT_EQ(QStringLiteral("Сидоров И.И."), card.name);
    // The expected rows are a header, one row per non-empty vendor in slot order, and a totals
    // row.
    ASSERT_EQ(4u, card.rows.size());
    EXPECT_EQ(QStringLiteral("Поставщик услуг"), card.rows[0][0]);
    const SubscriberCardData::Row internet{QStringLiteral("Интернет по договору 15"), "0.00", "-150.50", "-150.50", "0.00"};
    const SubscriberCardData::Row phone{QStringLiteral("Телефон"), "-20.00", "100.00", "80.00", "1.25"};
    // The totals are column sums: charges 0 + -20.00 = -20.00, payments -150.50 + 100.00 = -50.50,
    // balance -150.50 + 80.00 = -70.50, penalty 1.25.
    const SubscriberCardData::Row totals{QStringLiteral("Итого"), "-20.00", "-50.50", "-70.50", "1.25"};
    EXPECT_EQ(internet, card.rows[1]);
    EXPECT_EQ(phone, card.rows[2]);
    EXPECT_EQ(totals, card.rows[3]);
    // The cash proposed is the negative total balance with the sign dropped: -70.50 gives "70.50".
    EXPECT_EQ(QStringLiteral("70.50"), card.cash);
    EXPECT_EQ(2, card.count);
    // Code 28 comes from the internet vendor's name, and code 3 from vendor id 2.
    EXPECT_EQ((std::vector<int>{28, 3}), card.payCodes);
}

TEST(SubscriberCard, NoDebtProposesNoCash)
{
    // The phone's balance of 80.00 is positive, so no cash amount is proposed.
    const SubscriberCardData card = Card().vendor(0, kPhone).read();
    EXPECT_EQ(QString(), card.cash);
    EXPECT_EQ(1, card.count);
}

TEST(SubscriberCard, VendorNinetyEightOnlyAfterItsOwnBarcode)
{
    // Slot 0 holds vendor 98 with a debt of 10, and slot 1 holds the phone.
    const Card card = Card().vendor(0, {98, "Коммунальные", -10, 0, 0}).vendor(1, kPhone);
    // Without barcode vendor 98, that slot is skipped entirely: it gets no row, no pay code and no
    // place in the count.
    const SubscriberCardData hidden = card.read(0);
    ASSERT_EQ(3u, hidden.rows.size());
    EXPECT_EQ(QStringLiteral("Телефон"), hidden.rows[1][0]);
    EXPECT_EQ(std::vector<int>{3}, hidden.payCodes);
    EXPECT_EQ(1, hidden.count);

    // Passing 98 as the barcode vendor brings the slot back, and its pay code is 205.
    const SubscriberCardData shown = card.read(98);
    ASSERT_EQ(4u, shown.rows.size());
    EXPECT_EQ(QStringLiteral("Коммунальные"), shown.rows[1][0]);
    EXPECT_EQ((std::vector<int>{205, 3}), shown.payCodes);
    EXPECT_EQ(2, shown.count);
}

TEST(SubscriberCard, ShortPacketReadsZeroPastItsLength)
{
    // Cut inside the second vendor's charges: what is missing reads as zero.
    const Card card = Card().vendor(0, kInternet).vendor(1, kPhone);
    // The length ends 4 bytes into the 8-byte charges of slot 1: that slot's name is still read,
    // but all its amounts, including the partly present one, read as 0.00.
    const SubscriberCardData data = card.read(0, QStringLiteral("9:9;"), kVendorsOffset + kVendorSize + kVendorChargesOffset + 4);
    ASSERT_EQ(4u, data.rows.size());
    const SubscriberCardData::Row cut{QStringLiteral("Телефон"), "0.00", "0.00", "0.00", "0.00"};
    EXPECT_EQ(cut, data.rows[2]);
    // The totals then hold only the internet vendor's balance.
    EXPECT_EQ(QStringLiteral("-150.50"), data.rows[3][3]);
    EXPECT_EQ(2, data.count);

    // A null buffer with length 0 still yields the header and totals rows.
    const SubscriberCardData empty = ReadSubscriberCard(nullptr, 0, 0, QString());
    EXPECT_EQ(2u, empty.rows.size());
    EXPECT_EQ(0, empty.count);
}

TEST(SubscriberCard, PayTypeOfVendorWithReplacements)
{
    struct Case {
        int id;
        const char* name;
        const char* replace;
        int code;
    };
    // Each case gives a vendor id, a vendor name, a replacement list of "from:to;" entries and the
    // code expected; for id 1, the code depends on the name.
    const Case cases[] = {
        {1, "Интернет по договору", "", 28},
        {1, "Платежи IP TV", "", 88},
        {1, "Телефон", "", 9},
        {2, "", "", 3},
        {3, "", "", 6},
        {4, "", "", 5},
        {10, "", "", 19},
        {21, "", "", 4},
        {98, "", "", 205},
        {7, "", "", 0},
        {1, "", "9:9;", 9},
        // Whole entries: "9:" inside "19:5" is not the entry of 9.
        {1, "", "19:5;9:7;", 7},
        {10, "", "19:5;9:7;", 5},
        {1, "", "9:12", 12},
        {1, "", "9:abc;", 9},
        {1, "", "9:;", 9},
        {2, "", "9:7;", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.replace);
        // For example, id 1 with no name gives 9, and the list "19:5;9:7;" then turns it into 7. A
        // missing final ';' still counts, and a target that is empty or not a number leaves 9 in
        // place.
        EXPECT_EQ(c.code, PayTypeOfVendor(c.id, QString::fromUtf8(c.name), QString::fromUtf8(c.replace)));
    }
}

TEST(SubscriberCard, FormatMoney)
{
    // Amounts print with two decimals; -0.001 prints as "0.00" with no minus sign, and 1234.567
    // rounds to "1234.57".
    const std::pair<double, const char*> cases[] = {
        {12, "12.00"}, {-3.5, "-3.50"}, {-0.001, "0.00"}, {-0.5, "-0.50"}, {0.005, "0.01"}, {1234.567, "1234.57"}, {0, "0.00"},
    };
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(QString::fromLatin1(text), FormatMoney(amount)) << amount;
}
