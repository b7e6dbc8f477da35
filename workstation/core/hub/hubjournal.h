#pragma once

#include "workstation/core/journal/cprotocol.h"

#include <QString>

namespace workstation {

// Where the hub writes its journal lines (record types of the work journal).
class HubJournal {
public:
    virtual ~HubJournal() = default;
    virtual void record(int recordType, const QString& text) = 0;
};

// The work journal behind the hub.
class ProtocolHubJournal : public HubJournal {
public:
    explicit ProtocolHubJournal(CProtocol& protocol)
        : m_protocol(protocol)
    {
    }
    void record(int recordType, const QString& text) override { m_protocol.AddRecord(text, recordType); }

private:
    CProtocol& m_protocol;
};

} // namespace workstation
