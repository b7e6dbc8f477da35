#pragma once

#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/ports/cashstartupport.h"
#include "workstation/core/ports/menuactionsport.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/ports/paymentlistport.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/core/ports/workplaceport.h"
#include "workstation/core/services/coreservices.h"

#include <functional>
#include <memory>

namespace workstation {

// The one services object: every subsystem the core calls, built by the program's
// entry. A port left empty gets its null object; the launcher defaults to real
// processes. Ports are shared: one subsystem object may serve several of them.
struct WorkstationPorts {
    std::shared_ptr<WorkplacePort> workplace;
    std::shared_ptr<CashStartupPort> cashStartup;
    std::shared_ptr<CashHubPort> cashHub;
    std::shared_ptr<ModuleCommandPort> moduleCommands;
    std::shared_ptr<PaymentListPort> paymentList;
    std::shared_ptr<TelegramPort> telegrams;
    std::shared_ptr<MenuActionsPort> menu;
    std::shared_ptr<ModuleLauncher> launcher;

    // Puts the null objects (and the process launcher) where nothing was installed.
    void completeWithDefaults();
};

// Builds the subsystems with the core's services. The main window calls it once,
// before its start-up, when those services exist but hold nothing yet.
using WorkstationPortsFactory = std::function<WorkstationPorts(const CoreServices&)>;

} // namespace workstation
