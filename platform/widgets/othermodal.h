#pragma once

#include <functional>

class QWidget;

namespace platform {

// Whether the desktop's active window is a modal dialog of another program (an
// operator in the middle of a payment, say). False without an X11 desktop.
bool otherProgramModalActive();

// Whether a window manager runs on the X11 desktop (it names itself on the root
// window): it then frames, places and maximises the windows. False without X11.
bool windowManagerRuns();

// Shows a pop-up that comes unasked (an alert, a request of the line) at once, or,
// while another program's modal dialog is active, as soon as it is not: never over
// that dialog, where it would hide its fields and take a click meant for it. It
// takes the keyboard, and opens beside the other pop-ups that are up, not over
// them. One already shown when such a dialog comes steps behind it until it is gone.
// otherModalActive answers whether such a dialog is active (otherProgramModalActive
// asks the desktop).
void showWhenNoOtherModal(QWidget& popUp, std::function<bool()> otherModalActive);

} // namespace platform
