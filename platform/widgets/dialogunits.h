#pragma once

#include <QFontMetrics>
#include <QSize>

#include <cmath>

namespace platform {

// Average character width (the 52 letters A-Z a-z measured, divided by 52) and the
// character height of a font.
inline QSize GetAveCharSize(const QFontMetrics& metrics)
{
    const QSize letters = metrics.size(0, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {letters.width() / 52, letters.height()};
}

// Sizes that scale with a dialog's font: n x units are n * width / 4, n y units
// n * height / 8, rounded.
struct DialogUnits {
    explicit DialogUnits(QSize aveChar)
        : DX(aveChar.width())
        , DY(aveChar.height())
    {
    }
    int DX;
    int DY;
    int x(int n) const { return static_cast<int>(std::lround(double(n) * DX / 4)); }
    int y(int n) const { return static_cast<int>(std::lround(double(n) * DY / 8)); }
};

} // namespace platform
