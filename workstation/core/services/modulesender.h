#pragma once

#include "common/hubframe/modulepacket.h"

namespace workstation {

// Sending to a module program over the hub.
class ModuleSender {
public:
    virtual ~ModuleSender() = default;
    // Sends to every connection registered under the packet's target id; false
    // when none took it (journalled by the hub).
    virtual bool SendPacket(const common::ModulePacket& packet) = 0;
    virtual bool IsModuleConnected(int id) const = 0;
};

} // namespace workstation
