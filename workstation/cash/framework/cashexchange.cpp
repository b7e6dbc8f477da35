#include "workstation/cash/framework/cashexchange.h"

#include "common/hubframe/modulepacket.h"
#include "workstation/cash/framework/oldgeneration.h"

namespace workstation {

bool CashExchange::OfferToRequestBuffer(const unsigned char* packet, int length, int registeredId)
{
    IBuffer* buffer = m_registry.Current();
    if (!buffer || registeredId != common::hubmodule::kCash)
        return false;
    // The flag speaks of this packet only: an earlier answer must not swallow it.
    buffer->SetHandled(false);
    buffer->OnPacket(packet, length);
    return buffer->IsHandled();
}

bool CashExchange::PushToCashQueue(const unsigned char* packet, int length, int registeredId)
{
    CIOWinZelk* queue = m_registry.Queue();
    if (!queue || registeredId != common::hubmodule::kCash)
        return false;
    queue->Push(packet, length);
    (void)queue->TotalLength();
    return true;
}

} // namespace workstation
