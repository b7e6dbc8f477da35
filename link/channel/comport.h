#pragma once

#include "platform/serialdevice.h"
#include "platform/wakesignal.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vorlink {

// One serial port of the link program's adapters, over termios, used by one
// worker thread at a time. The port is held exclusively (a second open fails,
// also for a privileged user), is not the controlling terminal and is not
// inherited by programs started later.
class COM_Port {
public:
    // Extended functions of Escape.
    static constexpr int kSetDtr = 5;
    static constexpr int kSetBreak = 8;
    static constexpr int kClearBreak = 9;
    // The output queue the adapters' writes are meant to stay below.
    static constexpr int kOutputBufferBytes = 4096;

    // Receives the output-buffer warning; it must not block the worker.
    using WarningSink = std::function<void(const QString&)>;

    explicit COM_Port(WarningSink warning = {});
    ~COM_Port();
    COM_Port(const COM_Port&) = delete;
    COM_Port& operator=(const COM_Port&) = delete;

    // Opens the device raw, 8 data bits, no flow control, DTR on, RTS off, with
    // the given read time-out. Parity 0 is none, stop bits 0 is one.
    bool Open(const QString& device, int speed, int dataBits, int parity, int stopBits, int readTimeoutMs);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The bytes read, 0 when nothing came within the time-out or the wake was
    // signalled (and drained), -1 on a read or line error.
    int Read(char* buffer, int count);
    // Reads wait at most this long from now on.
    void SetReadTimeout(int readTimeoutMs) { m_readTimeoutMs = readTimeoutMs; }
    // A signal on it ends a read's wait; it must outlive the port's use.
    void SetWake(platform::WakeSignal* wake) { m_wake = wake; }
    // The bytes written (a piece is written whole unless the port fails).
    [[nodiscard]] int Write(const char* buffer, int count);
    int OutputQueue() const;
    void PurgeInput();
    void PurgeOutput();
    bool Escape(int function);

private:
    WarningSink m_warning;
    platform::SerialDevice m_device;
    int m_fd = -1; // the device's handle while open
    int m_readTimeoutMs = 0;
    platform::WakeSignal* m_wake = nullptr;
};

// The device of a COM name: the [PORTS] entry of the settings file when there is
// one, else COMn is /dev/ttyS(n-1); a path is taken as it is. The name is used
// whole.
QString resolveComPort(const QString& name, const QString& settingsPath);

} // namespace vorlink
