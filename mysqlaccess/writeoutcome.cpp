/*
 * Merges and words the value changes the server reports for writes: counts add up, and only the
 * first warning seen is kept for the message.
 */
#include "mysqlaccess/writeoutcome.h"

namespace mysqlaccess {

void ServerChanges::add(const ServerChanges& other)
{
    // The earliest warning wins: once first is set, later merges only add their counts.
    if (first.isEmpty())
        first = other.first;
    count += other.count;
}

QString ServerChanges::text() const
{
    // A count of 1 gives the singular sentence; any other count, 0 included, uses the plural
    // sentence with the number.
    QString text = count == 1 ? QStringLiteral("The server changed a value as it stored it.")
                              : QStringLiteral("The server changed %1 values as it stored them.").arg(count);
    if (!first.isEmpty())
        text += QStringLiteral(" The first warning: %1").arg(first);
    return text;
}

QString ServerChanges::warningsText(const QString& statement) const
{
    QString text = count == 1 ? QStringLiteral("%1 left a warning.").arg(statement)
                              : QStringLiteral("%1 left %2 warnings.").arg(statement).arg(count);
    if (!first.isEmpty())
        text += QStringLiteral(" The first: %1").arg(first);
    return text;
}

} // namespace mysqlaccess
