#pragma once

#include <QString>

namespace workstation {

class TExtIniFile;

// The form settings file "Dovrant.set": one per run, opened by the main window before
// anything else and kept to the end. Each window uses a section named by its class.
// Every user checks FormSettings() for null: before it is opened windows neither read
// nor write their settings.
TExtIniFile* FormSettings();
// Opens "Dovrant.set" in the folder (the current folder at start-up); a second call
// keeps the first file.
TExtIniFile* OpenFormSettings(const QString& folder);
// Drops the file object (tests only).
void CloseFormSettings();

inline constexpr char kFormSettingsFileName[] = "Dovrant.set";

// Window placement as the form settings file keeps it, in pixels.
struct WindowPlacement {
    bool maximize = false;
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowPlacement&) const = default;
};

// Keys maximize, Top, Left, Width, Height of the section; a missing key gives the
// default's value.
WindowPlacement ReadPlacement(TExtIniFile& file, const QString& section, const WindowPlacement& defaults);
// False when the file could not be written.
[[nodiscard]] bool WritePlacement(TExtIniFile& file, const QString& section, const WindowPlacement& placement);

} // namespace workstation
