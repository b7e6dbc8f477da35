#pragma once

#include "workstation/cash/framework/cashrequest.h"
#include "workstation/core/ports/cashhubport.h"

namespace workstation {

// The cash subsystem's side of the hub: packets for the workstation go to the
// request buffer on top, cash frames to the packet queue while one exists. Only
// the connection registered as the cash-register module is listened to (the hub
// offers the registration once it has made it, for the module start to see).
class CashExchange : public CashHubPort {
public:
    bool OfferToRequestBuffer(const unsigned char* packet, int length, int registeredId) override;
    bool PushToCashQueue(const unsigned char* packet, int length, int registeredId) override;
    // A cash request whose register went ends its wait at once.
    void ModulesChanged() override { m_registry.ModulesChanged(); }

    CashRequestRegistry& Registry() { return m_registry; }

private:
    CashRequestRegistry m_registry;
};

} // namespace workstation
