#pragma once

#include <QIcon>

class QWidget;

namespace quarim {

// Pictures of the main window's image list by index.
constexpr int kPicConnectionOpen = 3;
constexpr int kPicConnectionClosed = 4;
constexpr int kPicDatabaseActive = 8;
constexpr int kPicDatabaseInactive = 9;

QIcon picture(int index);
// The picture of a child window of that kind: its frame's icon in the main window.
QIcon childWindowIcon(int childKind);

// The icon of an action by its object name ("actExit", "acSaveToFile"), from the
// desktop's icon theme (freedesktop names; Breeze where the desktop has none); a
// null icon for a name without one.
QIcon actionIcon(const QString& actionName);
// Gives every action of the window (menus and bars) with an icon of its own that
// icon, over any placeholder it had.
void giveActionIcons(QWidget& window);

} // namespace quarim
