#pragma once

#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/namedconnections.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"

namespace workstation {

class AdminMode;

// What the core offers every subsystem, handed to each at construction. The
// references live as long as the main window.
struct CoreServices {
    ModuleSender& modules;
    WorkJournal& journal;
    NamedConnections& connections;
    const StartupSettings& settings;
    AdminMode& admin;
};

} // namespace workstation
