#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace platform {

class WakeSignal;

// The line settings of a serial port in the codes the settings files use: parity
// 0 none, 1 odd, 2 even, 3 mark, 4 space; stop bits 0 and 1 one, 2 two.
struct SerialLine {
    int baud = 9600;
    int dataBits = 8;
    int parity = 0;
    int stopBits = 1;
};

// One serial port over termios, used by one thread at a time: the link program's
// line and tape adapters and the workstation's barcode scanner. The port is held
// exclusively (a second open fails, also for a privileged user: TIOCEXCL and a
// lock), is not the controlling terminal and is not inherited by programs started
// later.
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

    static bool BaudSupported(int baud);

    // Opens the device raw with the line's settings, no flow control, DTR on and RTS
    // off where the device has modem lines (a pseudo-terminal has none), and purges
    // both directions; reads wait at most readTimeoutMs. False when the device is
    // missing or busy or a setting is not supported (the device is closed again).
    bool Open(const QString& device, const SerialLine& line, int readTimeoutMs);
    // Why the last Open failed, naming the device ("/dev/ttyS8: No such file or
    // directory"); empty after one that succeeded.
    const QString& OpenFailure() const { return m_openFailure; }
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The bytes that came first within the read time-out: 0 when nothing came or
    // the wake was signalled (and drained), -1 on a read or line error.
    int Read(char* buffer, int count);
    // Up to count bytes collected for the whole read time-out, so that a reading
    // sent in pieces comes whole; nothing in a round whose line-error counters grew.
    // The bytes read, -1 when the port is not open.
    int ReadCollected(char* buffer, int count);
    // Reads wait at most this long from now on.
    void SetReadTimeout(int readTimeoutMs) { m_readTimeoutMs = readTimeoutMs; }
    // A signal on it ends a read's wait; it must outlive the port's use.
    void SetWake(WakeSignal* wake) { m_wake = wake; }
    // The bytes written (a piece is written whole unless the port fails).
    [[nodiscard]] int Write(const char* buffer, int count);
    int OutputQueue() const;
    void PurgeInput();
    void PurgeOutput();
    bool Escape(int function);

private:
    bool configure(const SerialLine& line);
    // True when the driver's line-error counters (framing, parity, overrun, break)
    // grew since the last look; devices that keep none never report any.
    bool lineErrorSinceLastLook();

    WarningSink m_warning;
    int m_fd = -1;
    QString m_openFailure;
    int m_readTimeoutMs = 0;
    WakeSignal* m_wake = nullptr;
    bool m_countersKept = false;
    std::uint64_t m_errorCount = 0;
};

} // namespace platform
