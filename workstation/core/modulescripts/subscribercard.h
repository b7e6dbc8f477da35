#pragma once

#include <QString>

#include <array>
#include <vector>

namespace workstation {

// Answer 553: the subscriber's data and up to five service vendors, little-endian,
// texts in code page 1251 ending at their first zero byte.
namespace subscribercard {
inline constexpr int kLength = 1176;
inline constexpr int kAccountOffset = 20;
inline constexpr int kAccountSize = 13;
inline constexpr int kPhoneOffset = 33;
inline constexpr int kPhoneSize = 16;
inline constexpr int kTypeOffset = 49;
inline constexpr int kTypeSize = 60;
inline constexpr int kAddressOffset = 109;
inline constexpr int kAddressSize = 512;
inline constexpr int kNameOffset = 621;
inline constexpr int kNameSize = 255;
inline constexpr int kVendorsOffset = 876;
inline constexpr int kVendorCount = 5;
inline constexpr int kVendorSize = 60;
inline constexpr int kVendorNameOffset = 4;
inline constexpr int kVendorNameSize = 32;
inline constexpr int kVendorChargesOffset = 36;
inline constexpr int kVendorPaymentsOffset = 44;
inline constexpr int kVendorPenaltyOffset = 52;
// The vendor whose rows show only after a barcode of its own.
inline constexpr int kHiddenVendor = 98;
inline constexpr int kColumns = 5;
} // namespace subscribercard

// What the subscriber card shows after one answer: the grid's rows (row 0 the
// headings, then the shown vendors one after another, then the totals), the pay
// code of each shown vendor (slot k for grid row k + 1), the number of vendors the
// payments list pays, and the proposed cash ("" without a debt).
struct SubscriberCardData {
    using Row = std::array<QString, subscribercard::kColumns>;
    QString account;
    QString phone;
    QString type;
    QString address;
    QString name;
    std::vector<Row> rows;
    std::vector<int> payCodes;
    int count = 0;
    QString cash;
};

// The grid's heading row.
SubscriberCardData::Row SubscriberCardHeadings();

// Reads the answer; bytes past `length` count as zero. `barcodeVendor` is the vendor
// number of the last barcode reading, `payTypeReplace` the [BARCODE] setting.
SubscriberCardData ReadSubscriberCard(const unsigned char* packet, int length, int barcodeVendor, const QString& payTypeReplace);

// The payment type code of a vendor, after the replacements "code:replacement;...".
int PayTypeOfVendor(int vendorId, const QString& vendorName, const QString& payTypeReplace);

// Roubles rounded to kopecks as "%d.%02d"; "-" only before an amount that does not
// round to zero.
QString FormatMoney(double amount);

} // namespace workstation
