#pragma once

#include <QStringList>

namespace vorlink {

// The lists of received, sent and queued telegrams. The default has none to refresh.
class ListsPort {
public:
    virtual ~ListsPort() = default;
    virtual void RefreshLists() {}
    virtual void RefreshReceivedList() {}
    virtual void RefreshSentList() {}
    virtual void RefreshQueueList() {}
    // Received files that were just given their final name (full paths), once
    // per batch: the list adds or updates only those rows.
    virtual void ReceivedFilesAdded(const QStringList& paths) { (void)paths; }
};

} // namespace vorlink
