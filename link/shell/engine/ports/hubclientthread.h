#pragma once

#include <QString>

namespace vorlink {

// The link to the workstation's module hub. The default never connects.
class HubClientThread {
public:
    virtual ~HubClientThread() = default;
    virtual void Start(const QString& host, int port) { (void)host, (void)port; }
    // Stops the thread and waits for it.
    virtual void Stop() {}
};

} // namespace vorlink
