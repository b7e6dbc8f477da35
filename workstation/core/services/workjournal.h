#pragma once

#include <QString>

namespace workstation {

// The work journal as other subsystems write it. Lines written before the journal
// is opened at start-up, or after it is closed, are dropped.
class WorkJournal {
public:
    virtual ~WorkJournal() = default;
    // A record of a work-journal type (kRecordMessage, kRecordError, ...).
    virtual void Record(int recordType, const QString& text) = 0;
    // A trace line (record type 5).
    virtual void Trace(const QString& text) = 0;
};

} // namespace workstation
