#pragma once

#include <QByteArray>
#include <QString>

namespace vorlink {

// What the tape station reports, on the UI thread.
class PerforatorEvents {
public:
    virtual ~PerforatorEvents() = default;
    // A change of the port's state; the text is the thread's GetStatusText.
    virtual void OnPerforatorStatus() {}
    // Text read from tape (code page 866, with its register markers).
    virtual void OnPerforatorReceive(const QByteArray& text) { (void)text; }
    // The piece just punched.
    virtual void OnPerforatorSent(const QByteArray& text) { (void)text; }
    virtual void OnPerforatorEndOfTape() {}
};

// The tape punch and reader. The default has no device.
class PerforatorThread {
public:
    virtual ~PerforatorThread() = default;
    // The handlers; nullptr unbinds them.
    virtual void SetEvents(PerforatorEvents* events) { (void)events; }
    virtual void SetPort(const QString& port, int speedIndex, int mode, bool noBlock)
    {
        (void)port, (void)speedIndex, (void)mode, (void)noBlock;
    }
    virtual void Disable() {}
    virtual void SetNoBlock(bool on) { (void)on; }
    // Keeps the port open while a tape job runs.
    virtual void HoldPort() {}
    // In NoBlock mode, gives the port up after a few idle seconds.
    virtual void ReleasePortWhenIdle() {}
    // Queues text (code page 866) for punching.
    virtual bool Send(const QByteArray& text)
    {
        (void)text;
        return false;
    }
    virtual void ClearSendBuffer() {}
    // What still waits to be punched.
    virtual qsizetype SendBufferLength() const { return 0; }
    virtual void StartReading() {}
    virtual void StopReading() {}
    virtual bool IsOpen() const { return false; }
    // Whether the adapter sent anything since the port was opened.
    virtual bool IsActive() const { return false; }
    virtual QString GetStatusText() const { return {}; }
    virtual void Resume() {}
    virtual void Terminate() {}
    virtual QString LinkName() const { return {}; }
};

} // namespace vorlink
