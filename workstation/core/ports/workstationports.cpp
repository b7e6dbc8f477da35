#include "workstation/core/ports/workstationports.h"

namespace workstation {

namespace {

template <typename Port, typename Default = Port>
void fill(std::unique_ptr<Port>& port)
{
    if (!port)
        port = std::make_unique<Default>();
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
