#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace workstation {

// The cash register's done (301) and refusal (302) do not say which request they
// answer. So only one side has requests at the register at a time: the receipt
// exchange (receipts, or its X report) or the cash requests (reports, the counter
// reading, the shift's opening and closing, the register's numbers). Each side asks
// here before it sends and refuses, saying why, while the other side is there.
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

    // The receipt exchange tells once where to ask, and forgets itself when it goes.
    void SetReceipts(const Receipts* receipts) { m_receipts = receipts; }
    void ForgetReceipts(const Receipts* receipts) { m_receipts = m_receipts == receipts ? nullptr : m_receipts; }
    QList<int> AwaitedPayments() const { return m_receipts ? m_receipts->AwaitedPayments() : QList<int>{}; }
    bool XReportAwaited() const { return m_receipts && m_receipts->XReportAwaited(); }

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
    // The register's done, refusal or data answer `code` ends the oldest request
    // given up unanswered, when one is: its command comes back.
    std::optional<int> TakeLateAnswer(int code)
    {
        if (m_lateCommands.isEmpty() || (code != kDone && code != kRefused && code != m_lateCommands.first()))
            return std::nullopt;
        return m_lateCommands.takeFirst();
    }
    // Whatever the register held went with it; the commands that were still owed.
    QList<int> RegisterGone() { return std::exchange(m_lateCommands, {}); }

    static constexpr int kDone = 301;
    static constexpr int kRefused = 302;

private:
    const Receipts* m_receipts = nullptr;
    int m_requests = 0;
    QList<int> m_lateCommands;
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
