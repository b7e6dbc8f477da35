#pragma once

#include <QString>

class QWidget;

namespace platform {

// The title the desktop shows for a window: its own, or the program's name.
QString shownTitle(const QWidget& window);

// The width a window needs for its title to show whole in the desktop's frame:
// the title in a bold caption font and the frame's icon and buttons beside it.
// The desktop draws the frame; this is the room it takes with its usual themes.
int titleRoom(const QWidget& window);

// Makes the program's windows at least as wide as their titles: each top-level
// window gets that minimum width when it is first laid out or shown. Message boxes
// size themselves; the UI service widens those. Installed once by the program (and
// by the window tests, which look at the windows as the program shows them).
void fitWindowsToTitles();

} // namespace platform
