#pragma once

#include "link/channel/exchangejournal.h"

#include <QByteArray>

namespace vorlink::test {

// The journal's newest entry: its last line that is not blank.
inline QByteArray lastJournalEntry(const TProtocol& journal)
{
    const QList<QByteArray>& lines = journal.CurrentLines();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].isEmpty())
            return lines[i];
    }
    return {};
}

} // namespace vorlink::test
