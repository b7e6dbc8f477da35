#pragma once

#include "workstation/core/ports/paymenthandoff.h"
#include "workstation/payments/checkrequest.h"
#include "workstation/payments/paymentinsert.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class UiService;
}

namespace workstation {

class PaymentTransaction;
class PaymentsListHook;
class TCash;
class TelegramPort;
class WorkJournal;
class ILogger;

// Process-wide values of the payment entry.
struct PaymentGlobals {
    int PayOrigin = 0;        // 0 payments list, 1 telegram saved without payment, 2 telegram with payment
    int LastPaymentId = 0;    // the payment just written; 0 after a failure
    int currentPaymentId = 0; // the main window's current payment
    QString clientName;       // the main window's client name of the next payment
    // What a telegram hands to the payment window (the core's; PayTlgId, TlgPayTypeCode, PayFromTlgList).
    std::shared_ptr<PaymentHandoff> handoff = std::make_shared<PaymentHandoff>();
};

// The amounts a payment is written with: the price list's, or the direct amount.
struct PayAmount {
    int code = 0;
    std::int64_t cost = 0;
    std::int64_t nds = 0;
};

// What "Выполнить" needs beyond the entry: read from the window when it is pressed.
struct PayInSubmit {
    PaymentEntry entry;
    PayAmount amount; // unsigned: the sign of a refund is applied here
    bool printCheckChecked = false;
    bool useCash = false;
    bool debug = false;
    // The telegram row an earlier try of this window already wrote (0: none), so a
    // retry pays for it instead of writing it again.
    int writtenTlgRow = 0;
};

// The payment steps behind "Выполнить": the telegram write, the row, the receipt
// request, the telegram link and the modules' refresh.
class PayInProcess {
public:
    struct Services {
        PaymentTransaction& transaction;
        TCash& cash;
        TelegramPort& telegrams;
        PaymentsListHook& payments;
        WorkJournal& journal;
        ILogger* logger;
        PaymentGlobals& globals;
        platform::UiService& ui;
    };

    explicit PayInProcess(const Services& services);

    // TFormPay_In::PayProcess. True when the payment (or the telegram without
    // payment) is stored: the window's work is done; false leaves the entry for a retry.
    bool PayProcess(PayInSubmit submit);
    // The telegram row written by the last PayProcess (0: none).
    int writtenTlgRow() const { return m_writtenTlgRow; }
    // TFormPay_In::PrepareCheck: 0 go on, 1 stop.
    int PrepareCheck(PayInSubmit& submit, bool print);
    void PrintCheck();

    const CHECK_REQUEST& request() const { return m_request; }
    const QString& captionText() const { return m_caption; }

private:
    void log(const QString& text) const;

    Services m_services;
    CHECK_REQUEST m_request;
    QString m_caption;
    int m_writtenTlgRow = 0;
};

} // namespace workstation
