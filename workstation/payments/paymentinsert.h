#pragma once

#include "workstation/payments/paydatalist.h"
#include "workstation/payments/paymentslisthook.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace workstation {

// Everything one payment row is written from, gathered from the payment window,
// the operator record, the cash register and the payments list.
struct PaymentEntry {
    RefundMode mode = RefundMode::Payment;
    int payTypeCode = 0; // the pay-type row's code
    int sendToDb = 0;
    int partialRefund = 0; // the pay type's `refund` & 2

    int depart = 0;
    int wpNumber = 0;
    int operId = 0;
    QString operName;
    QString operDt; // shift start "YYYYMMDDhhmmss"
    int cashSection = 0;
    QString clientName;
    int clientType = 0;

    int cashId = 0;
    int factoryNumber = 0;
    int registrationNumber = 0;
    int smenaNumber = 0;

    bool phoneEnabled = false;
    QString phone;
    bool accountEnabled = false;
    QString account;
    bool attributeEnabled = false;
    QString attribute;
    int paySource = 1;
    int sessionId = 0; // the Internet-centre session and place of pay source 2
    int place = 0;
    std::optional<int> nominalId; // with a price list

    bool listOpen = false;
    bool listShowsCurrentShift = true;
    std::optional<RefundedPayment> refunded;

    bool isRefund() const { return mode != RefundMode::Payment; }
    // The refund's own pieces are written only while the payments list shows it.
    bool refundFromList() const { return isRefund() && listOpen && refunded.has_value(); }
    int refundKind() const;
    int parentId() const { return refundFromList() ? refunded->id : 0; }
};

using SqlEscape = std::function<QString(const QString&)>;

// "insert into payments set ..." for one payment or refund; cost and VAT are signed
// kopecks. Every text goes through `escape`.
QString BuildPaymentInsert(const PaymentEntry& entry, int code, std::int64_t cost, std::int64_t nds, const SqlEscape& escape);

// The one-line summary journalled when the insert fails (texts as typed).
QString PaymentSummary(const PaymentEntry& entry, std::int64_t cost, std::int64_t nds);

} // namespace workstation
