#pragma once

#include "common/hubframe/modulepacket.h"

#include <array>

namespace workstation {

// Commands and answers of the receipt exchange with the cash-register module.
namespace receiptcmd {
inline constexpr int kPrintRefund = 202; // CASH_CMD_PRINT_REFUND
inline constexpr int kReport = 203;      // CASH_CMD_REPORT
inline constexpr int kPrintCheck = 204;  // CASH_CMD_PRINT_CHECK
inline constexpr int kDone = 301;
inline constexpr int kError = 302;
inline constexpr int kOffer = 303;
inline constexpr int kXReportKind = 1;
} // namespace receiptcmd

// The receipt request for up to eight payments. Source and target stay 0 until the
// payment asks for a receipt with cash use on; the hub then finds no module for it.
struct CHECK_REQUEST {
    static constexpr int kSize = 56;
    static constexpr int kMaxIds = 8;

    int source = 0;
    int target = 0;
    int command = 0;
    int count = 0;
    std::array<int, kMaxIds> ids{};

    common::ModulePacket toPacket() const;
};

// The X-report request (24 bytes): report kind 1 at byte 20.
common::ModulePacket XReportRequest(int sourceId);

} // namespace workstation
