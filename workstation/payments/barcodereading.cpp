/*
 * Pure helpers for the payment flow: splitting and checksumming a scanned bill barcode, turning
 * typed money into kopecks and spreading a card's cash over vendor debts. Two further calls touch
 * the database, one setting a pay type's receipt kind and one looking up a client type by name.
 * The remaining helpers work on their arguments alone.
 */
#include "workstation/payments/barcodereading.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"

#include <algorithm>

namespace workstation {

namespace {

constexpr int kVendorDigits = 2;
constexpr int kShortestChecked = 5;
constexpr int kFirstWeight = 11;
constexpr int kCheckModulus = 100;
constexpr int kLastOwnCheckType = 200;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

BarcodeFields SplitBarcodeReading(const QString& reading)
{
    BarcodeFields fields;
    const qsizetype blank = reading.indexOf(QLatin1Char(' '));
    // The two characters just before the first blank are the vendor, and the account is everything
    // before them. For "123456707 x" the blank is at 9, so the account is "1234567" and "07" gives
    // vendor 7. A blank at 2 gives only a vendor; no blank, or one at 0 or 1, gives neither.
    if (blank > kVendorDigits)
        fields.account = reading.left(blank - kVendorDigits);
    if (blank >= kVendorDigits) {
        const QString digits = reading.mid(blank - kVendorDigits, kVendorDigits);
        bool ok = false;
        const int vendor = digits.toInt(&ok, 10);
        // toInt alone would accept a sign, as in "+7", so each character is also tested to be a
        // digit.
        if (ok && std::all_of(digits.begin(), digits.end(), isDigit))
            fields.vendor = vendor;
    }
    return fields;
}

bool IsDigitString(const QString& text)
{
    return std::all_of(text.begin(), text.end(), isDigit);
}

bool BarcodeChecksumFails(const QString& reading)
{
    const qsizetype n = reading.size();
    // The expected layout is the weighed part, then 'S', then two check digits. A reading under
    // five characters, or one without 'S' third from the end, counts as failing.
    if (n < kShortestChecked || reading.at(n - 3) != QLatin1Char('S'))
        return true;
    const QString check = reading.right(2);
    if (!IsDigitString(check))
        return true;
    long long sum = 0;
    // Only characters before the 'S' are weighed, with k running up to n-4. The digit at position
    // k weighs 2k+11 and non-digits are skipped. For "12S35" the sum is 1·11 + 2·13 = 37, so the
    // check digits would have to be 37 and the reading fails.
    for (qsizetype k = 0; k <= n - 4; ++k) {
        if (isDigit(reading.at(k)))
            sum += (reading.at(k).unicode() - '0') * (2 * k + kFirstWeight);
    }
    return sum % kCheckModulus != check.toInt();
}

std::optional<std::int64_t> MoneyTextToKopecks(const QString& text)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    // A comma is taken as the decimal point as well.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t : t.left(point);
    const QString fraction = point < 0 ? QString() : t.mid(point + 1);
    // Beyond 15 digits of roubles a kopeck count no longer fits safely.
    constexpr int kMaxWholeDigits = 15;
    if ((whole.isEmpty() && fraction.isEmpty()) || whole.size() > kMaxWholeDigits || !IsDigitString(whole)
        || !IsDigitString(fraction))
        return std::nullopt;
    // "12,345" gives 12 → 1200, then cents "34" → 1234, and the third digit '5' rounds this up to
    // 1235. "12.5" pads its fraction to "50" → 1250, ".5" gives 50, and a lone "." or "-" gives
    // nothing.
    std::int64_t kopecks = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    const QString cents = (fraction + QStringLiteral("00")).left(2);
    kopecks += cents.toInt();
    if (fraction.size() > 2 && fraction.at(2) >= QLatin1Char('5'))
        ++kopecks;
    return negative ? -kopecks : kopecks;
}

std::vector<std::int64_t> SplitOverVendors(std::int64_t cash, const std::vector<std::int64_t>& balances)
{
    std::vector<std::int64_t> amounts(balances.size(), 0);
    // Debts are paid in vector order until the cash runs out. Cash 500 over {-300, 100, -400}
    // gives {300, 0, 200}. Cash 1000 gives {300, 0, 400} with 300 left over, which goes to the
    // first vendor: {600, 0, 400}.
    for (size_t i = 0; i < balances.size() && cash > 0; ++i) {
        if (balances[i] < 0) {
            amounts[i] = std::min(-balances[i], cash);
            cash -= amounts[i];
        }
    }
    if (cash > 0 && !amounts.empty())
        amounts[0] += cash;
    return amounts;
}

void SetCheckType(DbConnection& connection, int checkType, int payCode)
{
    // Pay codes of 200 and above return without touching the database.
    if (payCode >= kLastOwnCheckType)
        return;
    connection.execute(QStringLiteral("update paytypes set check_type=%1 where code=%2").arg(checkType).arg(payCode));
}

int ClientTypeIdByName(DbConnection& connection, const QString& name)
{
    DbQuery query(&connection);
    // The name is escaped by the connection before it goes between the quotes.
    query.setSql(QStringLiteral("select id from clienttypes where name='") + connection.escapeString(name) + QLatin1Char('\''));
    query.open();
    return query.isEmpty() ? 0 : query.value(0).toInt();
}

} // namespace workstation
