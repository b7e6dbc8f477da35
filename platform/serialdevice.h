#pragma once

#include <QString>

#include <cstdint>

namespace platform {

// The line settings of a serial port in the codes the settings files use: parity
// 0 none, 1 odd, 2 even, 3 mark, 4 space; stop bits 0 and 1 one, 2 two.
struct SerialLine {
    int baud = 9600;
    int dataBits = 8;
    int parity = 0;
    int stopBits = 1;
};

// One serial device over termios, held exclusively: not the controlling terminal,
// not inherited by programs started later, and a second open fails (TIOCEXCL, and
// a lock that also keeps a privileged user out).
class SerialDevice {
public:
    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    static bool BaudSupported(int baud);

    // False when the device is missing or busy.
    bool Open(const QString& device);
    // Raw mode with the line's settings, no flow control, DTR on and RTS off where
    // the device has modem lines (a pseudo-terminal has none). False when a value
    // is not supported or the driver refuses the settings.
    bool Configure(const SerialLine& line);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }

    void PurgeInput();
    void PurgeOutput();
    // True when the driver's line-error counters (framing, parity, overrun, break)
    // grew since the last look; devices that keep none never report any.
    bool LineErrorSinceLastLook();
    // Collects up to count bytes for at most timeoutMs; the bytes read, -1 on failure.
    int ReadFor(char* buffer, int count, int timeoutMs);

private:
    int m_fd = -1;
    bool m_countersKept = false;
    std::uint64_t m_errorCount = 0;
};

} // namespace platform
