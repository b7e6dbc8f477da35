/*
 * Routes hub packets for the cash subsystem. OfferToRequestBuffer gives a register answer first to
 * a request that gave up waiting, through the turn, and otherwise to the registry's top buffer;
 * PushToCashQueue passes cash frames to the packet queue.
 */
#include "workstation/cash/framework/cashexchange.h"

#include "common/hubframe/modulepacket.h"
#include "workstation/cash/framework/cashrequests.h"
#include "workstation/cash/framework/oldgeneration.h"

namespace workstation {

bool CashExchange::OfferToRequestBuffer(const unsigned char* packet, int length, int registeredId)
{
    // Packets shorter than the header, or whose source field is not the cash module, are left to
    // the router.
    if (registeredId != common::hubmodule::kCash || !packet || length < common::hubpacket::kHeaderWords
        || common::hubpacket::readInt32(packet, common::hubpacket::kSourceOffset) != common::hubmodule::kCash)
        return false;
    const int code = common::hubpacket::readInt32(packet, common::hubpacket::kCommandOffset);
    // A late answer is settled before any buffer sees it, so the request now waiting never takes
    // it; only a refusal carries its error text.
    if (const std::optional<int> late = m_turn.TakeLateAnswer(code)) {
        m_turn.TellLateAnswer(
            *late, code, code == RegisterTurn::kRefused ? answerText(packet, length, cashanswer::kErrorTextOffset) : QString());
        return true;
    }
    IBuffer* buffer = m_registry.Current();
    if (!buffer)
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
