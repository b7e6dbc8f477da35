#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace workstation {

// Rules of the main window's status bar and module buttons.
namespace statusbar {

inline constexpr int kOperatorPanel = 1;
inline constexpr int kShiftDatePanel = 2;
inline constexpr int kStatusTextPanel = 3;
inline constexpr int kMySqlPanel = 4;
inline constexpr int kPanelCount = 5;
inline const std::vector<int> kDesignWidths{0, 120, 80, 0, 60};

// Every panel from 4 on gets the width of the widest of them; panel 3 takes what
// the others leave of the client width.
std::vector<int> ResizedWidths(std::vector<int> widths, int clientWidth);
// The panel under x, adding up the widths from the left; past the last panel
// counts as the last panel.
int PanelAt(int x, const std::vector<int>& widths);
// The module id a panel's text names: only a whole number does.
std::optional<int> ModuleIdOfPanelText(const QString& text);

} // namespace statusbar

// The status of a module button (0 red, 1 green, 2 yellow): module 4 shows its
// database sync state, the others whether they are connected.
int ModuleButtonStatusFor(int moduleId, bool connected, int dbSyncState);

} // namespace workstation
