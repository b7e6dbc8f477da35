/*
 * Implements Quantity's decimal parsing, its truncating product and exact comparison. The
 * arithmetic in between runs in the 128-bit Wide type, so a product of two 64-bit values cannot
 * overflow before it is clamped or compared.
 */
#include "workstation/core/money/quantity.h"

namespace workstation {

namespace {

__extension__ typedef __int128 Wide;

// Eighteen decimals keep den at 10^18 at most, which still fits in int64.
constexpr int kMaxFractionDigits = 18;

} // namespace

std::optional<Quantity> Quantity::fromDecimalText(const QString& text)
{
    int pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    Wide num = 0;
    std::int64_t den = 1;
    int digits = 0;
    int fractionDigits = 0;
    bool point = false;
    const Wide limit = Wide(INT64_MAX);
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        // isDigit also accepts other Unicode digits; the > '9' test refuses those, such as
        // fullwidth "１".
        if (!c.isDigit() || c.unicode() > u'9')
            return std::nullopt;
        if (point) {
            if (++fractionDigits > kMaxFractionDigits)
                return std::nullopt;
            den *= 10;
        }
        num = num * 10 + (c.unicode() - u'0');
        // The magnitude is capped at INT64_MAX whatever the sign, so "-9223372036854775808" is
        // refused.
        if (num > limit)
            return std::nullopt;
        ++digits;
    }
    // Covers "", "-" and ".": a sign or a point with no digits.
    if (digits == 0)
        return std::nullopt;
    const auto value = static_cast<std::int64_t>(num);
    return Quantity{negative ? -value : value, den};
}

std::int64_t Quantity::timesTruncated(std::int64_t price) const
{
    // Wide division truncates toward zero: 3 * -5 / 2 gives -7, not -8.
    const Wide product = Wide(price) * Wide(num) / Wide(den); // truncates toward zero
    if (product > Wide(INT64_MAX))
        return INT64_MAX;
    if (product < Wide(INT64_MIN))
        return INT64_MIN;
    return static_cast<std::int64_t>(product);
}

// Cross multiplication keeps the order correct only because every den is positive.
int compare(const Quantity& a, const Quantity& b)
{
    const Wide left = Wide(a.num) * Wide(b.den);
    const Wide right = Wide(b.num) * Wide(a.den);
    return left < right ? -1 : (left > right ? 1 : 0);
}

} // namespace workstation
