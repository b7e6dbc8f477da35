/*
 * Wraps a SerialDevice for the scanner. Open opens and configures it, closing it again if
 * configuration fails, then purges both directions. Read returns -1 when closed, 0 after a line
 * error, and otherwise the bytes read within the stored time-out.
 */
#include "workstation/core/barcode/comport.h"

namespace workstation {

bool COM_Port::Open(const QString& device, const platform::SerialLine& line, int bufferSize, int readTimeoutMs)
{
    if (!m_device.Open(device))
        return false;
    if (!m_device.Configure(line)) {
        m_device.Close();
        return false;
    }
    m_bufferSize = bufferSize;
    m_readTimeoutMs = readTimeoutMs;
    m_device.PurgeInput();
    m_device.PurgeOutput();
    return true;
}

int COM_Port::Read(char* buffer, int count)
{
    if (!m_device.IsOpen())
        return -1;
    if (m_device.LineErrorSinceLastLook())
        return 0;
    return m_device.ReadFor(buffer, count, m_readTimeoutMs);
}

QString BarcodeDevice(int port, const QString& device)
{
    if (!device.isEmpty())
        return device;
    // Port 3 gives /dev/ttyS2. The qint64 keeps port INT_MIN from overflowing.
    return QStringLiteral("/dev/ttyS") + QString::number(qint64(port) - 1);
}

} // namespace workstation
