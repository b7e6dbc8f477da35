#pragma once

#include "workstation/core/money/quantity.h"

#include <QString>

#include <cstdint>

namespace workstation {

// Money text ("12,5", "-0.50", "12.567") to kopecks; 0 for a text that does not
// start with a whole number of roubles or whose amount does not fit an int.
int ParseMoney(const QString& text);

// "h:m:s" to hours, kept exact; false unless all three parts are whole numbers.
bool ParseHms(const QString& text, Quantity& hours);

// Kopecks as roubles with two decimals ("11.78", "-0.50").
QString formatRoubles(std::int64_t kopecks);

} // namespace workstation
