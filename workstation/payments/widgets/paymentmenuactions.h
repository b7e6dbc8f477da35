#pragma once

#include <QPointer>

#include "workstation/core/ports/menuactionsport.h"
#include "workstation/payments/payinprocess.h"
#include "workstation/payments/paymententryservices.h"

#include <memory>

namespace workstation {

class TFormPay_In;

class PaymentCashPort;
class PaymentsListService;
class ReceiptSubsystem;
struct CoreServices;

// "Платежи": the payments list; without one, the menu of pay types pops up and an
// item opens the payment window for a new payment.
class PaymentMenuActions : public MenuActionsPort {
public:
    // Without dialogs (UI_LOG) the menu and the window count as cancelled.
    PaymentMenuActions(const CoreServices& core, std::shared_ptr<ReceiptSubsystem> receipts,
                       std::shared_ptr<PaymentCashPort> cash, bool dialogs, std::shared_ptr<PaymentsListService> list = nullptr,
                       std::shared_ptr<PayFieldScripts> scripts = nullptr);
    ~PaymentMenuActions() override;
    PaymentMenuActions(const PaymentMenuActions&) = delete;
    PaymentMenuActions& operator=(const PaymentMenuActions&) = delete;

    bool Payments(QWidget* mainWindow) override;
    // "Статистика Интернет": the Internet-usage statistics, modally.
    bool InternetStatistics(QWidget* mainWindow) override;

    // ServiceItemClick: positions the pay types on `code` and runs the payment window.
    void ServiceItemClick(QWidget* owner, int code);

    PaymentEntryServices Services();
    PaymentGlobals& Globals() { return m_globals; }
    // The payment window while it exists, else nullptr.
    TFormPay_In* PayInWindow() const;

private:
    const CoreServices& m_core;
    std::shared_ptr<ReceiptSubsystem> m_receipts;
    std::shared_ptr<PaymentCashPort> m_cash;
    bool m_dialogs;
    std::shared_ptr<PaymentsListService> m_list;
    PaymentGlobals m_globals;
    std::shared_ptr<PayFieldScripts> m_scripts;
    std::shared_ptr<QPointer<QObject>> m_payInWindow = std::make_shared<QPointer<QObject>>();
};

} // namespace workstation
