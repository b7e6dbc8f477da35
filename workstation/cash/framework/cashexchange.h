#pragma once

#include "workstation/cash/framework/cashrequest.h"
#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/services/registerturn.h"

#include <functional>
#include <utility>

namespace workstation {

// The cash subsystem's side of the hub: packets for the workstation go to the
// request buffer on top, cash frames to the packet queue while one exists. Only
// the connection registered as the cash-register module is listened to (the hub
// offers the registration once it has made it, for the module start to see).
// The register answers in order: while a request given up unanswered is owed its
// answer, the done, refusal or data answer that comes is that request's (told to the
// turn's follower), whichever request now waits.
class CashExchange : public CashHubPort {
public:
    explicit CashExchange(RegisterTurn& turn)
        : m_turn(turn)
    {
    }
    bool OfferToRequestBuffer(const unsigned char* packet, int length, int registeredId) override;
    bool PushToCashQueue(const unsigned char* packet, int length, int registeredId) override;
    // A cash request whose register went ends its wait at once; then the shift
    // hears of it (a register back settles a Z it went with).
    void ModulesChanged() override
    {
        m_registry.ModulesChanged();
        if (m_shiftFollows)
            m_shiftFollows();
    }
    void SetShiftFollows(std::function<void()> follows) { m_shiftFollows = std::move(follows); }

    CashRequestRegistry& Registry() { return m_registry; }

private:
    RegisterTurn& m_turn;
    CashRequestRegistry m_registry;
    std::function<void()> m_shiftFollows;
};

} // namespace workstation
