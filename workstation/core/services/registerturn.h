#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace workstation {

// The cash register's done (301) and refusal (302) do not say which request they
// answer. So only one side has requests at the register at a time: the receipt
// exchange (receipts, or its X report) or the cash requests (reports, the counter
// reading, the shift's opening and closing, the register's numbers). Each side asks
// here before it sends (Busy) and refuses, saying why, while the other side is there.
class RegisterTurn {
public:
    // What the receipt exchange has at the register.
    class Receipts {
    public:
        virtual ~Receipts() = default;
        // The payments whose receipts the register holds, also those told as not printed.
        virtual QList<int> AwaitedPayments() const = 0;
        virtual bool XReportAwaited() const = 0;
    };

    // Who hears of a request given up unanswered once its end is known: the register
    // answered it late, or went with it. The shift follows the register through it.
    class LateAnswers {
    public:
        virtual ~LateAnswers() = default;
        // `code`: the register's done, refusal (with its text) or data answer.
        virtual void LateAnswer(int command, int code, const QString& text) = 0;
        // The register went owing it: what it did with it is unknown.
        virtual void LateRequestGone(int command) = 0;
        // The register went with a Z report and has not said yet whether it printed
        // it: a receipt now could go into a shift its Z has closed.
        virtual bool ShiftCloseInDoubt() const { return false; }
    };

    // The receipt exchange tells once where to ask, and forgets itself when it goes.
    void SetReceipts(const Receipts* receipts) { m_receipts = receipts; }
    void ForgetReceipts(const Receipts* receipts) { m_receipts = m_receipts == receipts ? nullptr : m_receipts; }
    QList<int> AwaitedPayments() const { return m_receipts ? m_receipts->AwaitedPayments() : QList<int>{}; }
    bool XReportAwaited() const { return m_receipts && m_receipts->XReportAwaited(); }

    void SetLateAnswers(LateAnswers* late) { m_late = late; }
    void ForgetLateAnswers(const LateAnswers* late) { m_late = m_late == late ? nullptr : m_late; }

    // A cash request holds the register from its send until it is answered. One
    // given up unanswered still holds it: the register may answer it late, and that
    // answer would end whatever was sent next. It holds it until that late answer
    // comes (TakeLateAnswer) or the register goes (RegisterGone).
    class Hold {
    public:
        Hold(RegisterTurn& turn, int command)
            : m_turn(turn)
            , m_command(command)
        {
            ++m_turn.m_requests;
        }
        ~Hold()
        {
            --m_turn.m_requests;
            if (!m_answered)
                m_turn.m_lateCommands << m_command;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // The register answered it, or it never reached the register.
        void Answered() { m_answered = true; }

    private:
        RegisterTurn& m_turn;
        int m_command;
        bool m_answered = false;
    };
    bool RequestAtRegister() const { return m_requests > 0 || !m_lateCommands.isEmpty(); }
    // The command of the oldest request given up unanswered; none when none is.
    std::optional<int> LateRequest() const
    {
        return m_lateCommands.isEmpty() ? std::nullopt : std::optional<int>(m_lateCommands.first());
    }
    // The oldest request given up unanswered that a done could end; none when none is.
    std::optional<int> LateRequestEndedByDone() const
    {
        const auto found = std::find_if(m_lateCommands.begin(), m_lateCommands.end(), EndedByDone);
        return found == m_lateCommands.end() ? std::nullopt : std::optional<int>(*found);
    }
    // The register's refusal, data answer or (for a request a done ends) done `code`
    // ends the oldest request given up unanswered, when one is: its command comes back.
    std::optional<int> TakeLateAnswer(int code)
    {
        if (m_lateCommands.isEmpty())
            return std::nullopt;
        const int owed = m_lateCommands.first();
        if (code != owed && code != kRefused && (code != kDone || !EndedByDone(owed)))
            return std::nullopt;
        return m_lateCommands.takeFirst();
    }
    // Tells the late answer taken to whoever follows them.
    void TellLateAnswer(int command, int code, const QString& text)
    {
        if (m_late)
            m_late->LateAnswer(command, code, text);
    }
    // Whatever the register held went with it; the commands that were still owed.
    QList<int> RegisterGone()
    {
        const QList<int> gone = std::exchange(m_lateCommands, {});
        m_settled = false;
        if (m_late)
            for (const int command : gone)
                m_late->LateRequestGone(command);
        return gone;
    }

    // The register answers in order. Once a request that only its own data answers
    // (the counter reading, the state) has that answer, every answer owed before it
    // has come: a done that comes next answers nothing sent before. Any request
    // sent ends that until the next such answer.
    // What was still owed then was left unanswered for good: the commands come back,
    // and whoever follows them hears of each as of one the register went with (an
    // opening or Z left so is in doubt).
    void RequestSent() { m_settled = false; }
    QList<int> AnswersCaughtUp()
    {
        m_settled = true;
        const QList<int> dropped = std::exchange(m_lateCommands, {});
        if (m_late)
            for (const int command : dropped)
                m_late->LateRequestGone(command);
        return dropped;
    }
    bool Settled() const { return m_settled; }
    // Whether a done (301) can end the command: all but the counter reading and the state.
    static bool EndedByDone(int command) { return command != kElReport && command != kFreeResources; }

    // Who asks for the register.
    enum class Asker { CashRequest, Receipt, XReport };
    // What keeps the register from the asker; kind None when nothing does.
    struct Blocker {
        enum class Kind { None, LateRequest, CashRequest, Receipts, XReport, ShiftCloseInDoubt } kind = Kind::None;
        int lateCommand = 0;
        QList<int> payments;
    };
    // The one rule of whose turn it is. A request given up unanswered keeps the
    // register from everyone whom its late answer could end: a late counter reading
    // or state could end a cash request only as refused, told as a failure, so the
    // next one (the counter reading after a silent state request) still goes, unless
    // one a done could end is owed behind it. A receipt waits for a Z in doubt to be
    // settled.
    Blocker Busy(Asker asker) const
    {
        Blocker blocker;
        if (const std::optional<int> late = asker == Asker::CashRequest ? LateRequestEndedByDone() : LateRequest()) {
            blocker.kind = Blocker::Kind::LateRequest;
            blocker.lateCommand = *late;
        } else if (asker == Asker::Receipt && m_late && m_late->ShiftCloseInDoubt()) {
            blocker.kind = Blocker::Kind::ShiftCloseInDoubt;
        } else if (asker != Asker::CashRequest && m_requests > 0) {
            blocker.kind = Blocker::Kind::CashRequest;
        } else if (QList<int> awaited = AwaitedPayments(); asker != Asker::Receipt && !awaited.isEmpty()) {
            blocker.kind = Blocker::Kind::Receipts;
            blocker.payments = std::move(awaited);
        } else if (asker != Asker::XReport && XReportAwaited()) {
            blocker.kind = Blocker::Kind::XReport;
        }
        return blocker;
    }

    static constexpr int kDone = 301;
    static constexpr int kRefused = 302;
    static constexpr int kElReport = 217;
    static constexpr int kFreeResources = 222;

private:
    const Receipts* m_receipts = nullptr;
    LateAnswers* m_late = nullptr;
    int m_requests = 0;
    QList<int> m_lateCommands;
    bool m_settled = false;
};

// Payments as the messages about what the register holds list them: "12, 13".
inline QString paymentNumbersText(const QList<int>& ids)
{
    QStringList numbers;
    for (const int id : ids)
        numbers << QString::number(id);
    return numbers.join(QStringLiteral(", "));
}

} // namespace workstation
