#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vorlink {

// What the channel reports, on the UI thread: the text received since the last
// call, the piece it has just written, and a change of state.
class ChannelEvents {
public:
    virtual ~ChannelEvents() = default;
    virtual void OnLineReceive(const QByteArray& received) { (void)received; }
    virtual void OnLineSent(const QByteArray& sentText) { (void)sentText; }
    virtual void OnLineStatus(const QString& statusText) { (void)statusText; }
    // A trouble of the port that the operator should see; the channel goes on.
    virtual void OnLineWarning(const QString& text) { (void)text; }
};

// The line to the switching centre (TCP, optionally dial-up, or the serial
// adapter). The default is a line that never connects.
class ChannelThread {
public:
    virtual ~ChannelThread() = default;
    // The handlers; nullptr unbinds them.
    virtual void SetEvents(ChannelEvents* events) { (void)events; }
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
    // Whether the dial-up connection was last asked for.
    virtual bool VpnOnline() const { return false; }
    // The system's dial-up entries, for the options dialog.
    virtual QStringList DialUpEntries() const { return {}; }
    virtual void Resume() {}
    virtual void Terminate() {}
    virtual bool IsConnected() const { return false; }
    virtual QString LinkName() const { return {}; }
    virtual void ClearSendBuffer() {}
    // Queues line text (code page 866); "<" and ">" go out as CR and LF.
    virtual void Send(const QByteArray& text) { (void)text; }
    // The state to show, with the wait before the next attempt.
    virtual QString GetStatusText() const { return {}; }
    // One more second without a byte from the serial adapter.
    virtual void CountIdleSecond() {}
    virtual int GetKeepAliveSeconds() const { return 0; }
    // Whether text waits to be written, and its beginning.
    virtual bool HasDataToSend() const { return false; }
    virtual QByteArray SendBufferHead(qsizetype count) const
    {
        (void)count;
        return {};
    }
};

} // namespace vorlink
