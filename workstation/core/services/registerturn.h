#pragma once

#include <QList>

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

    // A cash request holds the register from its send until it is answered or given up.
    class Hold {
    public:
        explicit Hold(RegisterTurn& turn)
            : m_turn(turn)
        {
            ++m_turn.m_requests;
        }
        ~Hold() { --m_turn.m_requests; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        RegisterTurn& m_turn;
    };
    bool RequestAtRegister() const { return m_requests > 0; }

private:
    const Receipts* m_receipts = nullptr;
    int m_requests = 0;
};

} // namespace workstation
