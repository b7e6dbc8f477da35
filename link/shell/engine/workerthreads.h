#pragma once

#include <QString>

#include <memory>

namespace vorlink {

// The three worker threads as the main window drives them. Until the channel,
// perforator and hub-client threads are built, these hooks stand in for them:
// created suspended, they do nothing and never connect.

// The line to the switching centre (TCP, optionally dial-up, or the serial adapter).
class ChannelThread {
public:
    virtual ~ChannelThread() = default;
    virtual void SetVpn(bool use, const QString& name, const QString& login, const QString& password, bool noDisturb)
    {
        (void)use, (void)name, (void)login, (void)password, (void)noDisturb;
    }
    virtual void SetTcp(const QString& host, int port, const QString& host2, int port2)
    {
        (void)host, (void)port, (void)host2, (void)port2;
    }
    virtual void SetSerial(const QString& port, int baud, int adapterVariant) { (void)port, (void)baud, (void)adapterVariant; }
    virtual void SetVpnOnline(bool online) { (void)online; }
    virtual void Resume() {}
    virtual void Terminate() {}
    virtual bool IsConnected() const { return false; }
    virtual QString LinkName() const { return {}; }
    virtual void ClearSendBuffer() {}
};

// The tape punch and reader.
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

// The link to the workstation's module hub.
class HubClientThread {
public:
    virtual ~HubClientThread() = default;
    virtual void Start(const QString& host, int port) { (void)host, (void)port; }
    // Stops the thread and waits for it.
    virtual void Stop() {}
};

struct WorkerThreads {
    std::unique_ptr<ChannelThread> channel;
    std::unique_ptr<PerforatorThread> perforator;
    std::unique_ptr<HubClientThread> hub;
};

// The threads a program gets until their own implementations replace these.
WorkerThreads makeIdleWorkerThreads();

} // namespace vorlink
