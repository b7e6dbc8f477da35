/*
 * Pure rules for the main window's status bar and module buttons, with no state: panel widths
 * after a resize, the panel under a click, the module id a panel's text names, and the colour of a
 * module button.
 */
#include "workstation/core/mainform/statusbarrules.h"

#include "common/hubframe/modulepacket.h"
#include "workstation/core/forms/modulebuttonstatus.h"

#include <algorithm>
#include <numeric>

namespace workstation {

namespace statusbar {

std::vector<int> ResizedWidths(std::vector<int> widths, int clientWidth)
{
    // Only when panel 4 exists: with kDesignWidths {0,120,80,0,60} that is panel 4 alone, so it
    // keeps 60.
    if (widths.size() > size_t(kMySqlPanel)) {
        const int widest = *std::max_element(widths.begin() + kMySqlPanel, widths.end());
        std::fill(widths.begin() + kMySqlPanel, widths.end(), widest);
    }
    if (widths.size() > size_t(kStatusTextPanel)) {
        // Example with the design widths and a client width of 800: the others add up to 260, so
        // panel 3 gets 540; a narrower client clamps it at 0.
        const int others = std::accumulate(widths.begin(), widths.end(), 0) - widths[kStatusTextPanel];
        widths[kStatusTextPanel] = std::max(0, clientWidth - others);
    }
    return widths;
}

int PanelAt(int x, const std::vector<int>& widths)
{
    int right = 0;
    // Example with the design widths, x = 150: the running right edges are 0, 120, 200, so panel 2
    // is returned. Any x below 0 gives panel 0, and empty widths give -1.
    for (size_t i = 0; i < widths.size(); ++i) {
        right += widths[i];
        if (x < right)
            return int(i);
    }
    return int(widths.size()) - 1;
}

std::optional<int> ModuleIdOfPanelText(const QString& text)
{
    bool ok = false;
    const int id = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return id;
}

} // namespace statusbar

int ModuleButtonStatusFor(int moduleId, bool connected, int dbSyncState)
{
    if (!connected)
        return kModuleNotConnected;
    // For the sync module, only sync state 1 shows green; every other value shows yellow.
    if (moduleId == common::hubmodule::kDbSync)
        return dbSyncState == 1 ? kModuleConnected : kModuleNotSynchronised;
    return kModuleConnected;
}

} // namespace workstation
