/*
 * Passes each text to the attached journal as a trace record, and drops it while none is attached.
 */
#include "workstation/core/journal/journaltracelogger.h"

#include "workstation/core/journal/cprotocol.h"

namespace workstation {

void JournalTraceLogger::Log(const QString& text)
{
    if (m_journal)
        m_journal->Trace(text);
}

} // namespace workstation
