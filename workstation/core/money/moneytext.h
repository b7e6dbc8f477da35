#pragma once

#include "workstation/core/money/quantity.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace workstation {

// The largest amount the register and the payments table hold: a 32-bit kopeck count.
inline constexpr std::int64_t kMaxAmountKopecks = 2147483647;

// Why a typed amount is refused.
enum class AmountProblem { None, Empty, NotAnAmount, TooManyDecimals, Negative, PastLimit };

// A typed amount read by the one rule of every money field: roubles, then ',' or
// '.' and at most two decimals (platform/decimalinput.h). No exponent, no third
// decimal other than a trailing zero, no minus, nothing past kMaxAmountKopecks.
// `kopecks` is the amount exactly as typed when `problem` is None.
struct AmountReading {
    std::int64_t kopecks = 0;
    AmountProblem problem = AmountProblem::None;
    bool ok() const { return problem == AmountProblem::None; }
};
AmountReading ReadAmount(const QString& typed);

// The reason a window shows for a refused amount: "<field>: <why>".
QString AmountProblemText(const QString& field, AmountProblem problem);

// "h:m:s" to hours, kept exact; false unless all three parts are whole numbers.
bool ParseHms(const QString& text, Quantity& hours);

// The one money text: kopecks as roubles with two decimals ("11.78", "-0.50").
// Fixed-width sheets and lists pad the sign and roubles to `roubleWidth` with
// blanks on the left ("%6d.%02d" of old, without its "0.-50" for negatives).
QString formatRoubles(std::int64_t kopecks, int roubleWidth = 0);
// Roubles read as floating point (a DECIMAL column as text, a packet's double, a
// sum of them) at the kopeck nearest to them, for the money text above.
std::int64_t KopecksOfRoubles(double roubles);
// The same with the roubles grouped by threes ("1 234 567.89"), for sums read at a glance.
QString formatRoublesGrouped(std::int64_t kopecks);

} // namespace workstation
