#pragma once

namespace vorlink {

// The lists of received, sent and queued telegrams. The default has none to refresh.
class ListsPort {
public:
    virtual ~ListsPort() = default;
    virtual void RefreshLists() {}
    virtual void RefreshReceivedList() {}
    virtual void RefreshSentList() {}
    virtual void RefreshQueueList() {}
};

} // namespace vorlink
