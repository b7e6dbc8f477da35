#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace workstation {

class DbQuery;

// The payments summed by the calculator: count and kopecks.
struct CalculatorFigures {
    int count = 0;
    std::int64_t sum = 0;
};

// Over the given rows of the payments query (the current row when none is
// given): every row that is no refund adds `cost` + `pay_nnds`; a row whose
// figures cannot be read is skipped.
CalculatorFigures CalculatorFiguresOf(const DbQuery& payments, const std::vector<int>& rows);

// The cash handed over in kopecks: an empty field is 0; nothing for a text that is
// no amount. Group separators (blanks) are allowed, ',' or '.' before the kopecks,
// a third decimal rounds to the nearest kopeck.
std::optional<std::int64_t> CalculatorCash(const QString& text);

// One control's design geometry and font size, and what follows the window's size.
struct ScaledControl {
    QRect design;
    double fontSize = 0;
    bool scaleLeft = true;
    bool scaleTop = true;
    bool scaleFont = true;
};

// The control at the window's ratios: widths and lefts with the width ratio,
// heights and tops with the height ratio, the font with the smaller of the two (with
// the width alone, a window wider than the design's shape, maximised on a wide
// screen, got letters taller than their boxes), each truncated toward zero.
QRect ScaledGeometry(const ScaledControl& control, float widthRatio, float heightRatio);
double ScaledFontSize(const ScaledControl& control, float widthRatio, float heightRatio);

} // namespace workstation
