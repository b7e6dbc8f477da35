#pragma once

#include <QtGlobal>

namespace workstation {

// Colours of a module's toolbar button by the module's state (0xRRGGBB).
struct ModuleButtonColors {
    quint32 background = 0;
    quint32 text = 0;

    bool operator==(const ModuleButtonColors&) const = default;
};

enum ModuleButtonStatus : int {
    kModuleNotConnected = 0,   // red, black text
    kModuleConnected = 1,      // green, white text
    kModuleNotSynchronised = 2 // connected but not synchronised: yellow, black text
};

// An unknown status shows as not connected.
ModuleButtonColors ModuleButtonColorsFor(int status);

} // namespace workstation
