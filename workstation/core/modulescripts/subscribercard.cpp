/*
 * Turns one subscriber-card answer into what the card shows. The packet is copied into a zeroed
 * buffer of fixed length, and the subscriber's texts are read from fixed offsets. Each vendor slot
 * that is shown adds one grid row, one pay code and one to the count. The totals row follows the
 * vendor rows, and a negative total balance becomes the proposed cash. Pay codes start from a base
 * code per vendor number, which the semicolon-separated replacement setting may override.
 */
#include "workstation/core/modulescripts/subscribercard.h"

#include "common/hubframe/modulepacket.h"
#include "workstation/core/modulescripts/commandtemplate.h"
#include "workstation/core/money/moneytext.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace workstation {

using namespace subscribercard;

namespace {

constexpr int kInternetVendor = 1;
const QString kTotals = QStringLiteral("Итого");

// Base pay code by vendor number. Vendor 1 alone also looks at its name, and any number not listed
// gives 0.
int baseCode(int vendorId, const QString& vendorName)
{
    switch (vendorId) {
    case kInternetVendor:
        if (vendorName.contains(QStringLiteral("Интернет по договору")))
            return 28;
        if (vendorName.contains(QStringLiteral("Платежи IP TV")))
            return 88;
        return 9;
    case 2:
        return 3;
    case 3:
        return 6;
    case 4:
        return 5;
    case 10:
        return 19;
    case 21:
        return 4;
    case kHiddenVendor:
        return 205;
    default:
        return 0;
    }
}

// Running totals over the shown vendors only, kept for the totals row.
struct Sums {
    double charges = 0;
    double payments = 0;
    double balance = 0;
    double penalty = 0;
};

} // namespace

SubscriberCardData::Row SubscriberCardHeadings()
{
    return {QStringLiteral("Поставщик услуг"), QStringLiteral("Расчет"), QStringLiteral("Платежи"), QStringLiteral("Баланс"),
            QStringLiteral("Пеня")};
}

int PayTypeOfVendor(int vendorId, const QString& vendorName, const QString& payTypeReplace)
{
    const int base = baseCode(vendorId, vendorName);
    // Whole entries only: looking for "9:" anywhere would find it inside "19:5".
    const QString key = QString::number(base);
    for (const QString& entry : payTypeReplace.split(QLatin1Char(';'))) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        // Entries without a colon are skipped. For example, with base 9 and "19:5;9:12", "19:5"
        // fails the key test and "9:12" gives 12. The first matching entry decides, so a later
        // duplicate key is never seen.
        if (colon < 0 || entry.left(colon).trimmed() != key)
            continue;
        bool ok = false;
        const int replacement = entry.mid(colon + 1).trimmed().toInt(&ok, 10);
        // A matching entry whose replacement is not a decimal number, such as "9:x", gives the
        // base code rather than moving on to later entries.
        return ok ? replacement : base;
    }
    return base;
}

QString FormatMoney(double amount)
{
    // The packet carries roubles as a double.
    return formatRoubles(KopecksOfRoubles(amount));
}

SubscriberCardData ReadSubscriberCard(const unsigned char* packet, int length, int barcodeVendor, const QString& payTypeReplace)
{
    // Bytes past `length` stay zero, and a null packet or a non-positive length leaves the whole
    // card zero, so every fixed offset below stays inside the buffer.
    std::vector<unsigned char> card(kLength, 0);
    if (packet && length > 0)
        std::memcpy(card.data(), packet, size_t(std::min(length, kLength)));
    const unsigned char* bytes = card.data();
    auto text = [bytes](int offset, int size) { return PacketText(bytes, kLength, offset, size); };

    SubscriberCardData data;
    data.account = text(kAccountOffset, kAccountSize);
    data.type = text(kTypeOffset, kTypeSize);
    data.phone = text(kPhoneOffset, kPhoneSize);
    data.address = text(kAddressOffset, kAddressSize);
    data.name = text(kNameOffset, kNameSize);
    data.rows.push_back(SubscriberCardHeadings());

    Sums sums;
    for (int i = 0; i < kVendorCount; ++i) {
        // Slot i starts at 876 + 60·i. The last slot, i = 4, starts at 1116 and ends exactly at
        // kLength, 1176.
        const int at = kVendorsOffset + i * kVendorSize;
        const int id = common::hubpacket::readInt32(bytes, at);
        // Empty slots (id 0 or negative) are skipped, and the hidden vendor shows only when the
        // last barcode reading was its own.
        if (id <= 0 || (id == kHiddenVendor && barcodeVendor != kHiddenVendor))
            continue;
        const QString vendorName = text(at + kVendorNameOffset, kVendorNameSize);
        const double charges = PacketFloat64(bytes + at + kVendorChargesOffset);
        const double payments = PacketFloat64(bytes + at + kVendorPaymentsOffset);
        const double penalty = PacketFloat64(bytes + at + kVendorPenaltyOffset);
        // Charges are added to payments: for example, charges -120.5 and payments 100 give a
        // balance of -20.5.
        const double balance = payments + charges;
        data.rows.push_back(
            {vendorName, FormatMoney(charges), FormatMoney(payments), FormatMoney(balance), FormatMoney(penalty)});
        sums.charges += charges;
        sums.payments += payments;
        sums.balance += balance;
        sums.penalty += penalty;
        // Pushed in the same step as the row, so slot k lines up with grid row k + 1 (row 0 being
        // the headings).
        data.payCodes.push_back(PayTypeOfVendor(id, vendorName, payTypeReplace));
        // Every shown vendor goes to the payments list, which pays those in debt.
        ++data.count;
    }
    data.rows.push_back(
        {kTotals, FormatMoney(sums.charges), FormatMoney(sums.payments), FormatMoney(sums.balance), FormatMoney(sums.penalty)});
    // Only a debt proposes cash. The proposed cash is the totals row's balance text with its "-"
    // removed.
    if (sums.balance < 0)
        data.cash = QString(data.rows.back()[3]).remove(QLatin1Char('-'));
    return data;
}

} // namespace workstation
