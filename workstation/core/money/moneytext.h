#pragma once

#include "workstation/core/money/quantity.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace workstation {

// Money text ("12,5", "-0.50", "12.567") to kopecks; 0 for a text that does not
// start with a whole number of roubles or whose amount does not fit an int.
int ParseMoney(const QString& text);

// A typed amount to kopecks, exactly as shown: ',' or '.' before at most two
// decimals (platform/decimalinput.h). Nothing for text that is no amount, has a
// third decimal, or does not fit the register's kopeck counts (kMaxAmountKopecks).
std::optional<std::int64_t> ParseAmount(const QString& text);

// The largest amount the register and the payments table hold: a 32-bit kopeck count.
inline constexpr std::int64_t kMaxAmountKopecks = 2147483647;

// "h:m:s" to hours, kept exact; false unless all three parts are whole numbers.
bool ParseHms(const QString& text, Quantity& hours);

// Kopecks as roubles with two decimals ("11.78", "-0.50").
QString formatRoubles(std::int64_t kopecks);

} // namespace workstation
