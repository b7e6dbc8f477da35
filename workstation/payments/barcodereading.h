#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace workstation {

class DbConnection;

// What a scanned bill barcode carries before its first blank: the account and a
// two-digit vendor number.
struct BarcodeFields {
    QString account;           // empty when the blank comes too early or is missing
    std::optional<int> vendor; // nothing when the two characters are not a number
};

BarcodeFields SplitBarcodeReading(const QString& reading);

// True when every character is '0'..'9'; an empty text is true.
bool IsDigitString(const QString& text);

// The reading (blanks trimmed) must end in 'S' and two check digits that equal
// the last two digits of the weighted sum of the digits before the 'S'.
bool BarcodeChecksumFails(const QString& reading);

// A money text ("12.5", "-3.05", "12") in kopecks, a third decimal rounded to the
// nearest kopeck; nothing when the text is no number.
std::optional<std::int64_t> MoneyTextToKopecks(const QString& text);

// The card's cash over its vendors' balances (in kopecks, a debt negative): each
// vendor in debt gets its debt, at most the cash left; what is left after the walk
// goes to the first vendor. No vendor, nothing paid.
std::vector<std::int64_t> SplitOverVendors(std::int64_t cash, const std::vector<std::int64_t>& balances);

// Marks the receipt kind of a pay type below code 200 (the payments of a card are
// printed with the vendor's details, then the mark goes back). Throws DbError.
void SetCheckType(DbConnection& connection, int checkType, int payCode);

// The client type of that name; 0 when there is none. Throws DbError.
int ClientTypeIdByName(DbConnection& connection, const QString& name);

} // namespace workstation
