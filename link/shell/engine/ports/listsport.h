#pragma once

namespace vorlink {

// The lists of received and sent telegrams. The default has none to refresh.
class ListsPort {
public:
    virtual ~ListsPort() = default;
    virtual void RefreshLists() {}
};

} // namespace vorlink
