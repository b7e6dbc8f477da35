#pragma once

#include "platform/clock.h"
#include "workstation/core/ports/paymenthandoff.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/namedconnections.h"
#include "workstation/core/services/programcontrol.h"
#include "workstation/core/services/registerturn.h"
#include "workstation/core/services/reporttext.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/shiftchoice/othershiftchoice.h"

#include <memory>

namespace workstation {

class AdminMode;
struct FormServices;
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
    ProgramControl& program;
    // The windows' font registry and form settings file: every window is given them.
    FormServices& forms;
    // The computer's clock (main's; a test's own).
    std::shared_ptr<const platform::Clock> clock = std::make_shared<platform::SystemClock>();
    // The program's one report text (operator report, telegraph statistics),
    // shared by every copy of these services.
    std::shared_ptr<ReportText> reportText = std::make_shared<ReportText>();
    // What a telegram hands to the payment window and back, shared the same way.
    std::shared_ptr<PaymentHandoff> handoff = std::make_shared<PaymentHandoff>();
    // The last choice of the other-shift dialog, which every list that opens it starts from.
    std::shared_ptr<OtherShiftChoice> otherShift = std::make_shared<OtherShiftChoice>();
    // Which side has its requests at the cash register: the receipts or the cash requests.
    std::shared_ptr<RegisterTurn> registerTurn = std::make_shared<RegisterTurn>();
};

} // namespace workstation
