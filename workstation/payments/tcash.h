#pragma once

#include "workstation/core/forms/progressticker.h"
#include "workstation/payments/checkrequest.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

#include <deque>

namespace workstation {

class ILogger;
class MainWindowService;
class ModuleSender;
class PaymentsListHook;
class StartupSettings;
class TelegramPort;
class WorkJournal;

// The progress window of the X report. The null object shows nothing and returns
// at once.
class CashProgressWindow {
public:
    virtual ~CashProgressWindow() = default;
    // Shows the window modally until it is closed or times out (it then tells the
    // exchange).
    virtual void Show(const QString& caption, int wait, IProgressExchange& exchange)
    {
        (void)caption;
        (void)wait;
        (void)exchange;
    }
    // Ends the window's modal loop when it is open.
    virtual void Close() {}
    // The length of one step of the wait (the receipts' wait counts the same steps).
    virtual int TickMs() const { return ProgressTicker::kTickMs; }
};

// The workstation's side of the receipt exchange: sends receipt and X-report
// requests without waiting, and handles the answers no cash request has taken.
// A receipt unanswered for the X report's wait is told as not printed.
class TCash : public IProgressExchange {
public:
    enum State : unsigned char { Idle = 0, Waiting = 1, Error = 2 };

    struct Services {
        ModuleSender& modules;
        WorkJournal& journal;
        StartupSettings& settings;
        ILogger* logger;
        TelegramPort& telegrams;
        PaymentsListHook& payments;
        CashProgressWindow& progress;
        MainWindowService& window; // greys the cash menus when cash use goes off
    };

    explicit TCash(const Services& services);

    void SendCheck(const QString& caption, int wait, int size, const CHECK_REQUEST& request);
    [[nodiscard]] bool SendXReport(int sourceId, const QString& text, int wait);
    void ShowProgress(const QString& caption, int wait);
    void CloseProgress();
    void OnAnswer(int code, const QString& text);
    [[nodiscard]] bool SendToCash(const common::ModulePacket& packet);
    // Command 401 to the Internet centre and the database sync.
    void RefreshModules();

    void SetIdle() { m_state = Idle; }
    void SetWaiting() { m_state = Waiting; }
    void SetError() { m_state = Error; }
    bool IsError() const { return m_state == Error; }
    State state() const { return m_state; }

    void SetTimedOut() override { SetError(); }

    // Receipts sent and not yet answered.
    int PendingReceipts() const { return int(m_pendingReceipts.size()); }

private:
    struct PendingReceipt {
        QList<int> paymentIds;
        qint64 deadlineMs = 0;
    };

    void log(const QString& text) const;
    // Takes the end of one request from those sent; false when none was waiting.
    bool takePending();
    void armReceiptWait();
    // The receipts whose wait ran out: told once, kept for a late answer.
    void receiptWaitOver();

    Services m_services;
    State m_state = Idle;
    // Receipt and X-report requests sent and not yet answered, oldest first. The
    // module also ends its identification answers with a 301, which must not read
    // as a receipt.
    std::deque<PendingReceipt> m_pendingReceipts;
    int m_lateReceipts = 0; // given up on, still to be answered
    bool m_xReportPending = false;
    QElapsedTimer m_clock;
    QTimer m_receiptWait;
};

} // namespace workstation
