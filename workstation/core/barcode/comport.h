#pragma once

#include "platform/serialdevice.h"

#include <QString>

namespace workstation {

// The barcode scanner's serial port.
class COM_Port {
public:
    // Opens the device raw with the line settings and purges both directions; a
    // read waits at most readTimeoutMs. False when the device is missing or busy or
    // a setting is not supported (the device is closed again then).
    bool Open(const QString& device, const platform::SerialLine& line, int bufferSize, int readTimeoutMs);
    // Up to count bytes collected for at most the read time-out; nothing in a round
    // whose line-error counters grew. The bytes read, -1 when the port is not open.
    int Read(char* buffer, int count);
    void Close() { m_device.Close(); }
    bool IsOpen() const { return m_device.IsOpen(); }
    void PurgeInput() { m_device.PurgeInput(); }
    void PurgeOutput() { m_device.PurgeOutput(); }

private:
    platform::SerialDevice m_device;
    int m_bufferSize = 0;
    int m_readTimeoutMs = 0;
};

// The device of scanner port n: [BARCODE] Device when set, else /dev/ttyS(n-1).
QString BarcodeDevice(int port, const QString& device);

} // namespace workstation
