#pragma once

#include <QString>

namespace vorlink {

// The line to the switching centre (TCP, optionally dial-up, or the serial
// adapter). The default is a line that never connects.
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

} // namespace vorlink
