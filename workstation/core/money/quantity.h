#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace workstation {

// An exact fraction num/den (den > 0). Quantities typed as decimals or as a time
// of day are kept as fractions so that a price times a quantity that should give
// whole kopecks never loses one to binary rounding.
struct Quantity {
    std::int64_t num = 0;
    std::int64_t den = 1;

    static Quantity whole(std::int64_t value) { return {value, 1}; }
    // "12", "-2.1", ".5", "3." with '.' as separator; nullopt for anything else.
    static std::optional<Quantity> fromDecimalText(const QString& text);

    long double toLongDouble() const { return static_cast<long double>(num) / static_cast<long double>(den); }
    bool isNegative() const { return num < 0; }
    // The whole part (toward zero) of `price` times this quantity.
    std::int64_t timesTruncated(std::int64_t price) const;
};

// Exact comparison of two quantities.
int compare(const Quantity& a, const Quantity& b);

} // namespace workstation
