/*
 * Assembles the receipt subsystem and adapts it to the cash menu and the cash hub. The constructor
 * builds TCash from the core services, the receipt marks on the main connection, and default
 * objects in place of an absent telegram port, progress window or payments list. XReportMenuHooks
 * sends the menu's X-report to TCash and shift changes to the payments list. ReceiptHub passes
 * packets to the inner hub, and sends answers, module changes and awaited-receipt queries to
 * TCash. Both adapters hold the subsystem by shared_ptr, so it lives at least as long as they do.
 */
#include "workstation/payments/receiptsubsystem.h"

#include "workstation/core/forms/formservices.h"
#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/ports/cashmenuhooks.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/settings/workstationsettings.h"

namespace workstation {

namespace {

constexpr int kReportingModule = 1;

class XReportMenuHooks : public CashMenuHooks {
public:
    XReportMenuHooks(std::shared_ptr<ReceiptSubsystem> receipts, const StartupSettings& settings)
        : m_receipts(std::move(receipts))
        , m_settings(settings)
    {
    }
    XReport SendXReport(const QString& cashAdminPassword) override
    {
        // A request that does not reach the register is told in its box.
        TCash& cash = m_receipts->Cash();
        // A request that is not sent counts as not printed. Otherwise the register's printed flag
        // decides.
        if (!cash.SendXReport(kReportingModule, cashAdminPassword, m_settings.Settings().xReportWait))
            return XReport::NotPrinted;
        return cash.XReportPrinted() ? XReport::Printed : XReport::NotPrinted;
    }
    void ShiftChanged() override { m_receipts->PaymentsList().FollowShift(); }

private:
    std::shared_ptr<ReceiptSubsystem> m_receipts;
    const StartupSettings& m_settings;
};

class ReceiptHub : public CashHubPort {
public:
    ReceiptHub(std::shared_ptr<ReceiptSubsystem> receipts, std::shared_ptr<CashHubPort> inner)
        : m_receipts(std::move(receipts))
        , m_inner(std::move(inner))
    {
    }
    bool OfferToRequestBuffer(const unsigned char* packet, int length, int registeredId) override
    {
        return m_inner->OfferToRequestBuffer(packet, length, registeredId);
    }
    bool PushToCashQueue(const unsigned char* packet, int length, int registeredId) override
    {
        return m_inner->PushToCashQueue(packet, length, registeredId);
    }
    // Answers go only to TCash, never to the inner hub.
    void CashAnswer(int code, const QString& text, PeerLines& lines) override { m_receipts->Cash().OnAnswer(code, text, lines); }
    void ModulesChanged() override
    {
        // The inner hub learns of the change before TCash does.
        m_inner->ModulesChanged();
        m_receipts->Cash().CashModuleChanged();
    }
    QList<int> AwaitedReceipts() const override { return m_receipts->Cash().AwaitedPayments(); }

private:
    std::shared_ptr<ReceiptSubsystem> m_receipts;
    std::shared_ptr<CashHubPort> m_inner;
};

// A null port becomes a default-constructed TelegramPort, so TCash always gets an object to
// reference.
std::shared_ptr<TelegramPort> orNull(std::shared_ptr<TelegramPort> telegrams)
{
    return telegrams ? std::move(telegrams) : std::make_shared<TelegramPort>();
}

std::unique_ptr<CashProgressWindow> orNull(std::unique_ptr<CashProgressWindow> progress)
{
    return progress ? std::move(progress) : std::make_unique<CashProgressWindow>();
}

} // namespace

// TCash receives references to m_logger, m_telegrams, m_progress, m_paymentsList and m_marks.
// Since members are initialised in declaration order, these must be declared before m_cash.
ReceiptSubsystem::ReceiptSubsystem(const CoreServices& core, std::shared_ptr<TelegramPort> telegrams,
                                   std::unique_ptr<CashProgressWindow> progress, PaymentsListHook* paymentsList,
                                   std::shared_ptr<WaitCountdown> countdown)
    : m_logger(core.journal)
    , m_telegrams(orNull(std::move(telegrams)))
    , m_progress(orNull(std::move(progress)))
    , m_countdown(std::move(countdown))
    , m_paymentsList(paymentsList ? paymentsList : &m_noList)
    , m_marks(core.connections.Main())
    , m_cash(TCash::Services{core.modules, core.journal, core.settings, &m_logger, *m_telegrams, *m_paymentsList, *m_progress,
                             core.window, core.forms.ui, &m_marks, core.registerTurn, m_countdown.get()})
{
}

std::unique_ptr<CashMenuHooks> ReceiptSubsystem::XReportHooks(std::shared_ptr<ReceiptSubsystem> receipts,
                                                              const StartupSettings& settings)
{
    return std::make_unique<XReportMenuHooks>(std::move(receipts), settings);
}

std::shared_ptr<CashHubPort> ReceiptSubsystem::HubOver(std::shared_ptr<ReceiptSubsystem> receipts,
                                                       std::shared_ptr<CashHubPort> cashExchange)
{
    return std::make_shared<ReceiptHub>(std::move(receipts), std::move(cashExchange));
}

} // namespace workstation
