#pragma once

#include <Qt>

namespace workstation::payinlayout {

// How a price grid cell draws its text, and how its row's height is measured.
inline constexpr int kPriceCellFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;

// Where the price lines sit on the price panel.
inline constexpr int kPriceLeft = 8;
inline constexpr int kPriceCostLeft = 300;
inline constexpr int kPriceRight = 470;
inline constexpr int kPriceTop = 24;
// The sums panel: fields stacked from the top, each label on its field's line.
inline constexpr int kSummsGap = 8;
inline constexpr int kSummsLabelLeft = 8;
inline constexpr int kSummsFieldLeft = 140;
inline constexpr int kSummsFieldWidth = 120;
// The longest reason "Выполнить" is held back for takes two lines.
inline constexpr int kReasonLines = 2;

} // namespace workstation::payinlayout
