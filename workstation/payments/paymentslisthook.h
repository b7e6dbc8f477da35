#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace workstation {

// The current row of the payments list: the payment a refund refers to.
struct RefundedPayment {
    int id = 0;
    int payCode = 0;
    QString name; // the pay type's name
    std::int64_t cost = 0;
    std::int64_t nds = 0;
    int clientType = 0;
    QString attrFieldName;
    std::optional<QString> phone;
    std::optional<QString> account;
    std::optional<QString> attribute;
    int paySource = 1;
    int sessionId = 0;
    int wpNumber = 0;
    std::optional<int> nominalId;
};

// What the payment window and the receipt answers need of the payments list. The
// null object is a list that is not open.
class PaymentsListHook {
public:
    virtual ~PaymentsListHook() = default;
    virtual bool IsOpen() const { return false; }
    // The refunded payment: the list's current row.
    virtual std::optional<RefundedPayment> CurrentPayment() const { return std::nullopt; }
    // The list shows the current shift (a full refund of another day's shift is
    // stored as a partial one when the pay type allows partial refunds).
    virtual bool ShowsCurrentShift() const { return true; }
    // A receipt was printed: re-read the list and go to its last row.
    virtual void RefreshToLast() {}
    // A payment was stored: re-read the list, update the totals, go to the row.
    virtual void RefreshAndLocate(int paymentId) { (void)paymentId; }
    // The shift was opened or closed: a list showing the current shift shows the
    // shift now current, and its "Услуги" are offered while that shift is open.
    virtual void FollowShift() {}
};

} // namespace workstation
