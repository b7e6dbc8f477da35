#pragma once

#include <QSize>

namespace testsupport {

// The smallest screen the programs are made for (a 1366 x 768 notebook): every
// window, with the frame a window manager adds, fits it whole. The window tests
// run on an offscreen screen of this size.
inline constexpr QSize kSmallestScreen{1366, 768};

} // namespace testsupport
