#pragma once

namespace workstation {

// The payments list as the hub reaches it. The null object has no list window.
class PaymentListPort {
public:
    virtual ~PaymentListPort() = default;
    // Database sync state changed: the list updates itself when it is open and no
    // payment is being entered.
    virtual void SyncStateChanged() {}
    // Command 401: re-read the list when it is open.
    virtual void RefreshPayments() {}
};

} // namespace workstation
