#pragma once

#include "workstation/core/ports/paymentlistport.h"
#include "workstation/payments/paymentslisthook.h"
#include "workstation/payments/paymentslistsql.h"
#include "workstation/payments/widgets/barcodepayments.h"

#include <QPointer>

#include <functional>

class QWidget;

namespace workstation {

struct PaymentEntryServices;
class TFormPays;

// The one payments list window of the program: opened from the menu and by module
// scripts, refreshed by the hub and the receipt answers, read by the payment window.
// The shift selection lives here, so it outlives the window.
class PaymentsListService : public PaymentListPort, public PaymentsListHook {
public:
    using ServicesSource = std::function<PaymentEntryServices()>;

    explicit PaymentsListService(bool dialogs);

    // The payment entry's services; until bound the list cannot be opened.
    void Bind(ServicesSource services) { m_services = std::move(services); }
    // The module scripts and the subscriber card, for the lists opened from now on.
    void BindBarcode(BarcodeServices barcode) { m_barcode = std::move(barcode); }

    // Creates the window in the main window's MDI area when none exists and shows it.
    TFormPays* ShowList(QWidget* mainWindow);
    TFormPays* Form() const;
    ShiftSelection& Selection() { return m_selection; }

    // PaymentListPort
    void SyncStateChanged() override;
    void RefreshPayments() override;
    void OpenList() override { ShowList(nullptr); }
    void StartResultTimer() override;
    int BarcodeVendor() const override;

    // PaymentsListHook
    bool IsOpen() const override;
    std::optional<RefundedPayment> CurrentPayment() const override;
    bool ShowsCurrentShift() const override;
    void RefreshToLast() override;
    void RefreshAndLocate(int paymentId) override;
    void FollowShift() override;

private:
    bool m_dialogs;
    ServicesSource m_services;
    ShiftSelection m_selection;
    BarcodeServices m_barcode;
    QPointer<TFormPays> m_form;
};

} // namespace workstation
