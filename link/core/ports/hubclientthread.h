#pragma once

#include <QByteArray>
#include <QString>

namespace vorlink {

// What the hub client reports, on the UI thread.
class HubEvents {
public:
    virtual ~HubEvents() = default;
    // One packet as the hub sent it (an undecodable frame arrives empty).
    virtual void OnHubPacket(const QByteArray& packet) { (void)packet; }
    virtual void OnHubConnect() {}
    virtual void OnHubDisconnect() {}
    // The hub closed the connection before answering the registration: the id
    // is held by another program or not the installation's. The next try comes
    // after `retrySeconds`.
    virtual void OnHubRefused(int retrySeconds) { (void)retrySeconds; }
    // The listener on the hub's port is not the installation's (another account's,
    // or it cannot be told): nothing was sent to it. `refusal` says whose it is.
    virtual void OnHubNotOwn(const QString& refusal, int retrySeconds) { (void)refusal, (void)retrySeconds; }
};

// The link to the workstation's module hub. The default never connects.
class HubClientThread {
public:
    virtual ~HubClientThread() = default;
    // The handlers; nullptr unbinds them.
    virtual void SetEvents(HubEvents* events) { (void)events; }
    // The registration, sent first on every connection by the client itself the
    // moment it is connected: until the hub has read it the connection counts
    // against its address's share of unregistered ones, so it must not wait for
    // the window's thread. Set before Start.
    virtual void SetRegistration(const QByteArray& packet) { (void)packet; }
    virtual void Start(const QString& host, int port) { (void)host, (void)port; }
    // Queues a packet for the hub; false when the queue is full or the packet too long.
    [[nodiscard]] virtual bool Post(const QByteArray& packet)
    {
        (void)packet;
        return false;
    }
    virtual bool IsConnected() const { return false; }
    // Stops the thread and waits for it.
    virtual void Stop() {}
};

} // namespace vorlink
