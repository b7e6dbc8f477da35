#pragma once

#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/namedconnections.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"

namespace workstation {

class AdminMode;
class ModuleLauncher;

// What the core offers every subsystem, handed to each at construction. The
// references live as long as the main window.
struct CoreServices {
    ModuleSender& modules;
    WorkJournal& journal;
    NamedConnections& connections;
    StartupSettings& settings;
    AdminMode& admin;
    MainWindowService& window;
    // Starts module programs from the executable's folder (the launcher installed
    // in the services object).
    ModuleLauncher& launcher;
};

} // namespace workstation
