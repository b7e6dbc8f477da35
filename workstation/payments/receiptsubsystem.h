#pragma once

#include "workstation/core/journal/cashlogger.h"
#include "workstation/payments/paymentslisthook.h"
#include "workstation/payments/receiptmarks.h"
#include "workstation/payments/tcash.h"

#include <memory>

namespace workstation {

class CashHubPort;
class CashMenuHooks;
struct CoreServices;
class StartupSettings;

// The receipt exchange as the program wires it: the one TCash ("Cash"), its trace
// logger, its progress window and the payments list it refreshes.
class ReceiptSubsystem {
public:
    // `paymentsList` (not owned) is the payments list the answers refresh; without
    // one the list counts as not open. `countdown` is where the waits count down.
    ReceiptSubsystem(const CoreServices& core, std::shared_ptr<TelegramPort> telegrams,
                     std::unique_ptr<CashProgressWindow> progress, PaymentsListHook* paymentsList = nullptr,
                     std::shared_ptr<WaitCountdown> countdown = nullptr);
    ReceiptSubsystem(const ReceiptSubsystem&) = delete;
    ReceiptSubsystem& operator=(const ReceiptSubsystem&) = delete;

    TCash& Cash() { return m_cash; }
    PaymentsListHook& PaymentsList() { return *m_paymentsList; }
    TelegramPort& Telegrams() { return *m_telegrams; }
    ILogger& Logger() { return m_logger; }

    // The menu item "Показания" through the receipt exchange.
    static std::unique_ptr<CashMenuHooks> XReportHooks(std::shared_ptr<ReceiptSubsystem> receipts,
                                                       const StartupSettings& settings);
    // The cash part of the hub with the answers no cash request took going to TCash.
    static std::shared_ptr<CashHubPort> HubOver(std::shared_ptr<ReceiptSubsystem> receipts,
                                                std::shared_ptr<CashHubPort> cashExchange);

private:
    CLoggerWinZelk m_logger;
    std::shared_ptr<TelegramPort> m_telegrams;
    std::unique_ptr<CashProgressWindow> m_progress;
    std::shared_ptr<WaitCountdown> m_countdown;
    PaymentsListHook m_noList;
    PaymentsListHook* m_paymentsList;
    DbReceiptMarks m_marks;
    TCash m_cash;
};

} // namespace workstation
