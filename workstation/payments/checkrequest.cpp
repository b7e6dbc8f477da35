/*
 * Serializes receipt requests into module packets. The count word sits at byte 20 and payment ids
 * follow as words from byte 24; the X-report request puts its report kind where the count would
 * be.
 */
#include "workstation/payments/checkrequest.h"

namespace workstation {

namespace {
constexpr int kCountOffset = 20;
constexpr int kIdsOffset = 24;
constexpr int kXReportLength = 24;
} // namespace

common::ModulePacket CHECK_REQUEST::toPacket() const
{
    common::ModulePacket packet(source, target, command, kSize);
    packet.setWord(kCountOffset, count);
    // All eight id slots are written, so unused ones go out as 0; slot i sits at 24 + 4i.
    for (int i = 0; i < kMaxIds; ++i)
        packet.setWord(kIdsOffset + 4 * i, ids[std::size_t(i)]);
    return packet;
}

common::ModulePacket XReportRequest(int sourceId)
{
    common::ModulePacket packet(sourceId, common::hubmodule::kCash, receiptcmd::kReport, kXReportLength);
    packet.setWord(kCountOffset, receiptcmd::kXReportKind);
    return packet;
}

} // namespace workstation
