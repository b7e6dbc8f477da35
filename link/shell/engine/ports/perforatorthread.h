#pragma once

#include <QString>

namespace vorlink {

// The tape punch and reader. The default has no device.
class PerforatorThread {
public:
    virtual ~PerforatorThread() = default;
    virtual void SetPort(const QString& port, int speedIndex, int mode, bool noBlock)
    {
        (void)port, (void)speedIndex, (void)mode, (void)noBlock;
    }
    virtual void Disable() {}
    virtual void Resume() {}
    virtual void Terminate() {}
    virtual QString LinkName() const { return {}; }
};

} // namespace vorlink
