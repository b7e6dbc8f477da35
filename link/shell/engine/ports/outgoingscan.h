#pragma once

#include <QString>

namespace vorlink {

// The outgoing folder scan. The default finds nothing queued.
class OutgoingScan {
public:
    virtual ~OutgoingScan() = default;
    // Takes the next queued telegram matching the pattern; true when one was taken.
    virtual bool ScanOutgoingFolder(const QString& pattern)
    {
        (void)pattern;
        return false;
    }
};

} // namespace vorlink
