#pragma once

#include <QString>

#include <memory>

class QObject;
class QWidget;

namespace platform {

// The title the desktop shows for a window: its own, or the program's name.
QString shownTitle(const QWidget& window);

// The width a window needs for its title to show whole in the desktop's frame:
// the title in a bold caption font and the frame's icon and buttons beside it.
// The desktop draws the frame; this is the room it takes with its usual themes.
int titleRoom(const QWidget& window);

// Makes the program's windows at least as wide as their titles while it lives: each
// top-level window gets that minimum width when it is first laid out or shown, or,
// opened maximised, when it leaves that state.
// Message boxes size themselves; the UI service widens those. Made once by the
// program (and by the window tests, which look at the windows as the program shows
// them), after the application object exists.
class TitleFitting {
public:
    TitleFitting();
    ~TitleFitting();
    TitleFitting(const TitleFitting&) = delete;
    TitleFitting& operator=(const TitleFitting&) = delete;

private:
    std::unique_ptr<QObject> m_filter;
};

} // namespace platform
