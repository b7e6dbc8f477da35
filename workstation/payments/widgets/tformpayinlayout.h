#pragma once

namespace workstation::payinlayout {

// Where the price lines sit on the price panel.
inline constexpr int kPriceLeft = 8;
inline constexpr int kPriceCostLeft = 300;
inline constexpr int kPriceRight = 470;
inline constexpr int kPriceTop = 24;

} // namespace workstation::payinlayout
