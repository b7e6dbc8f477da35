#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vorlink {

// Where the system's devices are described; tests point both at a fake tree.
struct DeviceRoots {
    QString sys = QStringLiteral("/sys");
    QString dev = QStringLiteral("/dev");
};

enum AdapterKind { kPlainPort = 0, kLineAdapter = 1, kPerforatorAdapter = 2 };

struct FtdiPort {
    QString PortName; // "COMn"
    int AdapterKind = kPlainPort;
    QString SerialNumber; // the adapter's first 8 serial characters; empty for a plain port
    QString device;       // what [PORTS] names for it: the by-id link when there is one
};

inline constexpr int kMaxFtdiPorts = 10;
// Names given to USB ports that [PORTS] does not name yet start here.
inline constexpr int kFirstUsbComNumber = 33;

class FtdiPortList {
public:
    int Count() const { return int(m_items.size()); }
    const FtdiPort& Item(int index) const { return m_items.at(index); }
    void clear() { m_items.clear(); }
    void append(const FtdiPort& port) { m_items.append(port); }

private:
    QList<FtdiPort> m_items;
};

// The serial ports present: ttyS ports the driver reports as present (ttyS<k> is
// COM<k+1>), then USB serial ports, whose USB device tells vendor, product and
// serial number (FTDI 0403:6001 with a serial beginning '1' or '3' is a line
// adapter, '2' a perforator adapter). A USB port keeps the COM name [PORTS]
// (ports: name -> device) gives it, else takes the first free one from COM33 on.
// At most kMaxFtdiPorts; a port whose name cannot be read is skipped.
int FindFtdiPorts(FtdiPortList& list, const QMap<QString, QString>& ports, const DeviceRoots& roots = {});

// The printer ports: "PRN" and "LPTn" for present lp devices, the present USB
// printer devices by path, then the stored name when missing.
QStringList FindPrinterPorts(const QString& stored, const DeviceRoots& roots = {});

} // namespace vorlink
