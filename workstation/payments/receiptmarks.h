#pragma once

#include "platform/outcome.h"

#include <QList>
#include <QMap>

#include <optional>

namespace workstation {

class DbConnection;

// The payments row's check number while it has none (`pay_source_number`).
namespace receiptmark {
inline constexpr int kToPrint = -1; // the receipt is still to be asked for
// Asked of the register and not answered: the register may still print it, so
// printing it again could charge the customer twice. Below zero like kToPrint, so
// every total and report leaves it out as it leaves out an unprinted payment.
inline constexpr int kAwaited = -2;
} // namespace receiptmark

// What the database holds of the receipts asked of the register. The mark outlives
// a restart of the program or of the register. The null object stores nothing and
// knows nothing.
class ReceiptMarks {
public:
    virtual ~ReceiptMarks() = default;
    // Marks the payments still to be printed as awaited. A request whose mark is not
    // stored must not go: after a restart nothing would say the register had it.
    [[nodiscard]] virtual platform::Outcome MarkAwaited(const QList<int>& ids)
    {
        (void)ids;
        return {};
    }
    // The register refused them, or never got them: still to be printed.
    [[nodiscard]] virtual platform::Outcome Unmark(const QList<int>& ids)
    {
        (void)ids;
        return {};
    }
    // The check numbers of these payments (missing: no such row); nullopt when the
    // database could not be read.
    virtual std::optional<QMap<int, int>> CheckNumbers(const QList<int>& ids)
    {
        (void)ids;
        return std::nullopt;
    }
    // The same, read for an answer of the register: without a statement line, as
    // the register may send any number of answers and each reads them again.
    virtual std::optional<QMap<int, int>> AnsweredNumbers(const QList<int>& ids) { return CheckNumbers(ids); }
};

// The marks in `payments` on the main connection. A failure leaves the rows as they
// were and comes back with the server's reason.
class DbReceiptMarks : public ReceiptMarks {
public:
    explicit DbReceiptMarks(DbConnection& connection)
        : m_connection(connection)
    {
    }
    [[nodiscard]] platform::Outcome MarkAwaited(const QList<int>& ids) override;
    [[nodiscard]] platform::Outcome Unmark(const QList<int>& ids) override;
    std::optional<QMap<int, int>> CheckNumbers(const QList<int>& ids) override;
    std::optional<QMap<int, int>> AnsweredNumbers(const QList<int>& ids) override;

private:
    [[nodiscard]] platform::Outcome setMark(const QList<int>& ids, int from, int to);

    DbConnection& m_connection;
};

} // namespace workstation
