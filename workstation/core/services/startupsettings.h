#pragma once

#include <QString>

namespace workstation {

struct WorkstationSettings;

// The settings read from "winzelk.ini" at start-up. Before the start-up has read
// them they hold the defaults.
class StartupSettings {
public:
    virtual ~StartupSettings() = default;
    virtual const WorkstationSettings& Settings() const = 0;
    // The full path of "winzelk.ini".
    virtual const QString& SettingsPath() const = 0;
};

} // namespace workstation
