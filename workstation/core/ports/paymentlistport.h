#pragma once

namespace workstation {

// The payments list as the hub and the script waits reach it. The null object has
// no list window.
class PaymentListPort {
public:
    virtual ~PaymentListPort() = default;
    // Database sync state changed: the list updates itself when it is open and no
    // payment is being entered.
    virtual void SyncStateChanged() {}
    // Command 401: re-read the list when it is open.
    virtual void RefreshPayments() {}
    // A script's progress wait closed: the list window is created when it does not
    // exist yet, and its result timer started (it decides whether the subscriber
    // card is offered).
    virtual void OpenList() {}
    virtual void StartResultTimer() {}
};

} // namespace workstation
