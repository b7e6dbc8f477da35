#pragma once

namespace vorlink {

// The one-second timer's duties besides the clock and the exit countdown
// (folder scans, keep-alive, alarms). The default has none.
class TickPort {
public:
    virtual ~TickPort() = default;
    virtual void OnTick() {}
};

} // namespace vorlink
