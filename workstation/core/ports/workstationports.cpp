/*
 * Fills each empty port with a default, so callers need no null checks.
 */
#include "workstation/core/ports/workstationports.h"

namespace workstation {

namespace {

// Default allows a different concrete type. The launcher needs it because its base is abstract.
template<typename Port, typename Default = Port>
void fill(std::shared_ptr<Port>& port)
{
    if (!port)
        port = std::make_shared<Default>();
}

} // namespace

void WorkstationPorts::completeWithDefaults()
{
    fill(workplace);
    fill(cashStartup);
    fill(cashHub);
    fill(moduleCommands);
    fill(paymentList);
    fill(telegrams);
    fill(menu);
    fill<ModuleLauncher, ProcessModuleLauncher>(launcher);
}

} // namespace workstation
