/*
 * Runs the steps behind the payment window's submit. PayProcess decides from PayOrigin and the
 * hand-off whether a telegram is written first. PrepareCheck then writes the payment row and fills
 * the receipt request, and PrintCheck passes that request to TCash::SendCheck. The caption and
 * request built by PrepareCheck are kept for PrintCheck. PrepareCheck also updates LastPaymentId,
 * currentPaymentId and clientName in the process-wide PaymentGlobals.
 */
#include "workstation/payments/payinprocess.h"

#include "platform/uiservice.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/payments/paysource.h"
#include "workstation/payments/paytransaction.h"
#include "workstation/payments/tcash.h"

namespace workstation {

namespace {
constexpr int kTelegramSaved = 1;
constexpr int kTelegramPaid = 2;
constexpr int kWorkstationModule = 1;
} // namespace

PayInProcess::PayInProcess(const Services& services)
    : m_services(services)
{
}

void PayInProcess::log(const QString& text) const
{
    if (m_services.logger)
        m_services.logger->Log(text);
}

bool PayInProcess::PayProcess(PayInSubmit submit)
{
    log(QStringLiteral("TFormPay_In::PayProcess"));
    const int origin = m_services.globals.PayOrigin;
    // A row of the telegram list pays for itself: no entry form to store, and the
    // list links the payment; with nothing to pay (origin 1) nothing is stored.
    const bool entryForm = !m_services.globals.handoff->PayFromTlgList;
    // From the telegram list with origin 1 there is nothing to write or pay, so the window's work
    // is already done.
    if (origin == kTelegramSaved && !entryForm)
        return true;
    m_writtenTlgRow = submit.writtenTlgRow;
    if (entryForm && (origin == kTelegramSaved || origin == kTelegramPaid)) {
        // Origin 1 writes the telegram on every try. Origin 2 writes it only when no earlier try
        // already stored a row.
        if (m_writtenTlgRow == 0 || origin == kTelegramSaved)
            m_writtenTlgRow = m_services.telegrams.WriteTlgToDB();
        // A telegram that was not stored is not charged for.
        if (m_writtenTlgRow == 0)
            return false;
        if (origin == kTelegramSaved)
            return true;
    }
    // A refund follows the print checkbox. A payment from the Internet-centre source is never
    // printed, and any other payment follows the checkbox.
    const bool print = submit.entry.isRefund() ? submit.printCheckChecked
                                               : (submit.entry.paySource == kIccPaySource ? false : submit.printCheckChecked);
    // A stop in PrepareCheck, such as a zero partial refund or a failed insert, leaves the entry
    // for a retry.
    if (PrepareCheck(submit, print) == 1)
        return false;
    if (print)
        PrintCheck();
    // After the receipt was asked for: the row shows it waits for the register.
    if (const int id = m_services.globals.LastPaymentId; m_services.payments.IsOpen() && id > 0)
        m_services.payments.RefreshAndLocate(id);
    if (origin == kTelegramPaid && entryForm)
        m_services.telegrams.SetTlgPayment(m_services.globals.handoff->PayTlgId, m_services.globals.LastPaymentId);
    m_services.cash.RefreshModules();
    return true;
}

int PayInProcess::PrepareCheck(PayInSubmit& submit, bool print)
{
    (void)print;
    const bool refund = submit.entry.isRefund();
    m_caption = refund ? QStringLiteral("Печать возврата") : QStringLiteral("Печать чека");
    m_request.command = refund ? receiptcmd::kPrintRefund : receiptcmd::kPrintCheck;
    // Cleared first, so a stop before the insert leaves 0 as the last payment.
    m_services.globals.LastPaymentId = 0;

    const int sign = refund ? -1 : 1;
    // The amounts arrive unsigned and a refund writes them negated: cost 15000 becomes -15000.
    const std::int64_t cost = submit.amount.cost * sign;
    const std::int64_t nds = submit.amount.nds * sign;
    if (submit.entry.mode == RefundMode::Partial && cost == 0) {
        m_services.ui.messageBox(QStringLiteral("Ошибка!!!"),
                                 QStringLiteral("Сумма частичного возврата, не может быть равной нулю!"),
                                 platform::MsgIcon::Error, platform::MsgOk);
        return 1;
    }
    // PayProcess passes its own copy of submit, so the caller's entry is not changed by this
    // assignment.
    submit.entry.clientName = m_services.globals.clientName;
    int id = 0;
    const int failed = m_services.transaction.InsertPay(submit.entry, submit.amount.code, cost, id, nds);
    // The client name served this payment only; one not stored keeps it for its retry.
    if (failed == 0)
        m_services.globals.clientName.clear();
    m_services.globals.LastPaymentId = id;
    if (id != 0)
        m_services.globals.currentPaymentId = id;
    if (failed != 0)
        return 1;
    // The request names one payment, the id just written, sent from the workstation module to the
    // cash module.
    if (submit.useCash) {
        m_request.source = kWorkstationModule;
        m_request.target = common::hubmodule::kCash;
        m_request.count = 1;
        m_request.ids[0] = id;
        if (submit.debug)
            m_services.journal.Record(kRecordMessage, m_caption + QStringLiteral(" платежа, ID =") + QString::number(id));
    }
    return 0;
}

void PayInProcess::PrintCheck()
{
    m_services.cash.SendCheck(m_caption + QStringLiteral(": "), 0, CHECK_REQUEST::kSize, m_request);
}

} // namespace workstation
