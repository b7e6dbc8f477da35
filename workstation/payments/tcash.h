#pragma once

#include "workstation/core/forms/progressticker.h"
#include "workstation/core/services/registerturn.h"
#include "workstation/payments/checkrequest.h"
#include "workstation/payments/receiptmarks.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>

namespace platform {
class UiService;
}

namespace workstation {

class ILogger;
class MainWindowService;
class ModuleSender;
class PaymentsListHook;
class PeerLines;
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
// A receipt unanswered for the X report's wait is told as not printed, and stays
// awaited: the register still holds the request and may print it when it comes
// back, so it is not asked for again until the register answers or goes. A done
// ends the receipt whose payments got their check numbers; an error or an offer,
// which name no request, end one only when it is the one request at the register.
class TCash : public IProgressExchange, private RegisterTurn::Receipts {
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
        MainWindowService& window;     // greys the cash menus when cash use goes off
        platform::UiService& ui;       // what the operator is asked and told through
        ReceiptMarks* marks = nullptr; // none: the null object
        // None: the register is the receipts' alone. Shared, so the turn outlives
        // this exchange, which forgets itself there at its end.
        std::shared_ptr<RegisterTurn> turn = nullptr;
        // Where the receipts' and the X report's waits count their seconds down, as
        // the shift's requests do (the shift's status text); none: nowhere.
        WaitCountdown* countdown = nullptr;
    };

    explicit TCash(const Services& services);
    ~TCash() override;
    TCash(const TCash&) = delete;
    TCash& operator=(const TCash&) = delete;

    // False when not sent: the register still holds a request for one of its
    // payments, the operator did not confirm a payment asked for before a restart,
    // or no module took it.
    bool SendCheck(const QString& caption, int wait, int size, const CHECK_REQUEST& request);
    [[nodiscard]] bool SendXReport(int sourceId, const QString& text, int wait);
    // The register answered the last X report with its done (printed).
    bool XReportPrinted() const { return m_xReportPrinted; }
    void ShowProgress(const QString& caption, int wait);
    void CloseProgress();
    // Acts on every answer; the lines of one that ends no request go to `lines`,
    // the limit of the register's lines (as many as it likes may come).
    void OnAnswer(int code, const QString& text, PeerLines& lines);
    [[nodiscard]] bool SendToCash(const common::ModulePacket& packet);
    // Command 401 to the Internet centre and the database sync.
    void RefreshModules();

    void SetIdle() { m_state = Idle; }
    void SetWaiting() { m_state = Waiting; }
    void SetError() { m_state = Error; }
    bool IsError() const { return m_state == Error; }
    State state() const { return m_state; }

    void SetTimedOut() override { SetError(); }

    // Receipts sent and not yet answered, also those told as not printed.
    int PendingReceipts() const;
    // Receipts still within their wait: the operator has not been told of them.
    int ReceiptsInWait() const;
    // The timers that will call the exchange back: the receipts' wait, and the end
    // of a turn with dones to settle. Neither runs while nothing waits for it, so an
    // idle workstation wakes for nothing.
    struct Timers {
        bool receiptWait = false;
        bool turnEnd = false;
    };
    Timers ArmedTimers() const { return {m_receiptWait.isActive(), m_turnEnd.isActive()}; }
    // The payments whose requests the register holds.
    QList<int> AwaitedPayments() const override;
    // An X report sent and not yet answered, also one told as not printed.
    bool XReportAwaited() const override;
    // The module table changed: a cash module that went ends every wait at once.
    void CashModuleChanged();

private:
    struct Outstanding {
        bool xReport = false;
        QList<int> paymentIds;
        qint64 deadlineMs = 0;
        bool givenUp = false; // told as not printed; the register may still answer
        // An X report asked for in a turn whose dones answered receipts goes at the
        // turn's end: a done of that turn is the receipt's, never the report's.
        std::optional<int> xReportSource;
    };

    // The reads of the check numbers over one turn of the window's event loop: the
    // turn's first done reads them; its later dones wait, unsettled, for one more
    // read before the turn's first other answer, a new request, a wait running out,
    // the register going, or the turn's end. A register flooding the workstation
    // with answers costs at most three reads a turn, not one each.
    class TurnReads {
    public:
        enum class Done { ReadsNow, Waits };
        // A done came while receipts were awaited.
        Done DoneCame();
        // True when dones went by unread: the caller reads once for all of them.
        bool TakeUnsettled();
        // The same before an answer that is no done, once a turn.
        bool SettleBeforeAnswer();
        void End() { *this = TurnReads(); }

    private:
        enum class Stage { Fresh, Read, Unsettled };
        enum class AnswerSettle { Due, Spent };
        Stage m_stage = Stage::Fresh;
        AnswerSettle m_answerSettle = AnswerSettle::Due;
    };
    // What a done answered.
    enum class DoneAnswered { Nothing, Receipts, XReport };
    // Whether an answer ended a request the workstation sent.
    enum class Ended { Nothing, Request };

    void log(const QString& text) const;
    ReceiptMarks& marks() const { return m_services.marks ? *m_services.marks : m_noMarks; }
    RegisterTurn& turn() { return m_services.turn ? *m_services.turn : m_ownTurn; }
    // Why a receipt or the X report may not go now (the other kind of request is at
    // the register, and their answers could not be told apart); empty when it may.
    QString registerBusy(bool xReport);
    // The receipts whose payments got their check numbers, else the X report.
    DoneAnswered takeDone();
    // Ends the receipts whose payments all have their check numbers; true when any.
    // Numbers not read end none.
    bool takePrinted(const std::optional<QMap<int, int>>& numbers);
    // What the workstation does once a done has ended receipts or the X report.
    void donePrinted(DoneAnswered what);
    // Reads the check numbers again when dones went by on the turn's read (one of
    // them may have answered a receipt printed since) and ends what they printed,
    // so what comes next sees every answer before it acted on.
    void settleDones();
    void readUnsettledDones();
    void turnEnded();
    // Sends the X report held for the turn's end, if one is.
    void sendHeldXReport();
    // An error (302) or an offer (303): neither names its request.
    void refusalAnswered(int code, const QString& text, PeerLines& lines);
    // The offer's question: work on without printing receipts, for this run.
    void offerNoReceipts(const QString& text);
    // Takes the request an error or an offer answers: only the one request at the
    // register; none when none or more than one are, as the answer names none.
    Ended takeRefused();
    // The kinds of line an answer writes, as the limit of the register's lines keys them.
    enum class AnswerLine : int { UnawaitedDone = 1, Refusal, Offer, KeptAwaited, UnknownCommand };
    // The line of an answer that ended a request is written (one per request the
    // workstation sent); any other goes under the limit.
    void answerLine(Ended ended, AnswerLine kind, const QString& text, PeerLines& lines);
    // Journals the payments an answer that named no request left awaited; the
    // paragraph the operator's box adds (empty: none). Nothing while the limit holds
    // its line back: its box, told with the line, is not shown either.
    std::optional<QString> keptAwaited(const QString& answer, PeerLines& lines);
    void unmark(const QList<int>& ids);
    void armReceiptWait();
    // Counts down the seconds left of the wait that ends first, or, with none left
    // to wait for, gives the countdown's place back.
    void followCountdown();
    // The receipts whose wait ran out: told once, kept for a late answer.
    void receiptWaitOver();
    // Asks before a payment is printed whose earlier request got no answer.
    bool confirmReprint(const QList<int>& ids);
    void refreshLists();

    Services m_services;
    State m_state = Idle;
    // Receipt and X-report requests sent and not yet answered, oldest first. The
    // module also ends its identification answers with a 301, which must not read
    // as a receipt.
    std::deque<Outstanding> m_outstanding;
    mutable ReceiptMarks m_noMarks;
    RegisterTurn m_ownTurn;
    bool m_xReportPrinted = false;
    QElapsedTimer m_clock;
    QTimer m_receiptWait;
    TurnReads m_turn;
    QTimer m_turnEnd;
    QTimer m_countdownTick; // runs only while a wait counts down
    bool m_countingDown = false;
};

} // namespace workstation
