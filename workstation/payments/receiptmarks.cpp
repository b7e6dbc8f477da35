/*
 * Keeps the receipt marks in payments.pay_source_number through the main connection. MarkAwaited
 * and Unmark both use setMark, which moves the listed rows from one negative mark to the other in
 * one UPDATE. CheckNumbers reads each id's current number, and AnsweredNumbers does the same with
 * statement tracing switched off.
 */
#include "workstation/payments/receiptmarks.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"

#include <QScopeGuard>
#include <QStringList>

namespace workstation {

namespace {

// Joins the ids with commas and no spaces: {3, 7} gives "3,7".
QString idList(const QList<int>& ids)
{
    QStringList texts;
    for (const int id : ids)
        texts << QString::number(id);
    return texts.join(u',');
}

} // namespace

platform::Outcome DbReceiptMarks::setMark(const QList<int>& ids, int from, int to)
{
    // An empty list runs no statement and succeeds.
    if (ids.isEmpty())
        return {};
    try {
        // Only a row still without its number: the register may have written it already.
        m_connection.execute(
            QStringLiteral("UPDATE payments SET pay_source_number = %1 WHERE pay_source_number = %2 AND id IN (%3)")
                .arg(to)
                .arg(from)
                .arg(idList(ids)));
    } catch (const DbError& e) {
        return platform::Outcome::failed(e.message());
    }
    return {};
}

platform::Outcome DbReceiptMarks::MarkAwaited(const QList<int>& ids)
{
    return setMark(ids, receiptmark::kToPrint, receiptmark::kAwaited);
}

platform::Outcome DbReceiptMarks::Unmark(const QList<int>& ids)
{
    return setMark(ids, receiptmark::kAwaited, receiptmark::kToPrint);
}

std::optional<QMap<int, int>> DbReceiptMarks::CheckNumbers(const QList<int>& ids)
{
    QMap<int, int> numbers;
    // An empty list gives an empty map, not nullopt.
    if (ids.isEmpty())
        return numbers;
    try {
        const DbResult result = m_connection.execute(
            QStringLiteral("SELECT id, pay_source_number FROM payments WHERE id IN (%1)").arg(idList(ids)));
        // Rows with a null id or number are skipped, so those ids are missing from the map.
        for (const auto& row : result.rows)
            if (row.size() == 2 && row[0] && row[1])
                numbers.insert(row[0]->toInt(), row[1]->toInt());
    } catch (const DbError&) {
        return std::nullopt;
    }
    return numbers;
}

std::optional<QMap<int, int>> DbReceiptMarks::AnsweredNumbers(const QList<int>& ids)
{
    const bool traced = m_connection.traced();
    m_connection.setTraced(false);
    // The guard restores the earlier tracing state even if CheckNumbers throws.
    const auto restore = qScopeGuard([&] { m_connection.setTraced(traced); });
    return CheckNumbers(ids);
}

} // namespace workstation
