#pragma once

#include "testsupport/smallestscreen.h"

#include <QSize>
#include <QStringList>

class QWidget;

namespace testsupport {

// What a window manager adds around a window: a title bar and thin borders.
inline constexpr QSize kWindowFrame{8, 32};

// How the window would be cut on the smallest screen: its least size (what its
// layout lets it shrink to), or the size it opens at, is with its frame larger than
// that screen, or, shown, its frame lies outside its screen's free area. One line
// per fault, naming the window and the sizes. Menus, tool tips and maximised or
// full-screen windows (the desktop sizes those) are passed over.
QStringList screenFitFaults(const QWidget& window);

} // namespace testsupport
