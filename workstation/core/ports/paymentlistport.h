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
    // Creates the list window when none is open and shows it (the menu item, the
    // end of a module script's progress wait).
    virtual void OpenList() {}
    // The barcode reader's result timer of the open list (it decides whether the
    // subscriber card is offered); a module script starts it after OpenList.
    virtual void StartResultTimer() {}
    // The vendor number of the open list's last barcode reading (the subscriber card
    // shows that vendor's rows); 0 without a list.
    virtual int BarcodeVendor() const { return 0; }
};

} // namespace workstation
