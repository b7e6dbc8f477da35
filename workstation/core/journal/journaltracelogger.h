#pragma once

#include <QString>

namespace workstation {

class CProtocol;

// Where the other subsystems' loggers write their trace lines: records of type 5
// in the work journal. Lines written while no journal is attached are dropped.
class JournalTraceLogger {
public:
    explicit JournalTraceLogger(CProtocol* journal = nullptr)
        : m_journal(journal)
    {
    }
    virtual ~JournalTraceLogger() = default;

    void setJournal(CProtocol* journal) { m_journal = journal; }
    CProtocol* journal() const { return m_journal; }
    virtual void Log(const QString& text);

private:
    CProtocol* m_journal;
};

} // namespace workstation
