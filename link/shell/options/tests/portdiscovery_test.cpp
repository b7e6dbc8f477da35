/*
 * Runs FindFtdiPorts and FindPrinterPorts over trees built with FakeDevices and checks the ports
 * found, their order, the COM names given and the kinds. Serial ports are compared as "name kind
 * serial" strings made by describe. A further test replaces a port's type attribute with entries
 * that are not plain files and checks that discovery skips the port and leaves the entry
 * untouched.
 */
#include "link/shell/options/portdiscovery.h"

#include "link/shell/options/tests/fakedevices.h"

#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/qtprinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vorlink {
namespace {

// Each port becomes "PortName AdapterKind SerialNumber"; a plain port ends in a space because its
// serial is empty.
QStringList describe(const FtdiPortList& list)
{
    QStringList result;
    for (int i = 0; i < list.Count(); ++i)
        result
            << QStringLiteral("%1 %2 %3").arg(list.Item(i).PortName).arg(list.Item(i).AdapterKind).arg(list.Item(i).SerialNumber);
    return result;
}

TEST(PortDiscovery, KindsNamesAndSkippedPorts)
{
    FakeDevices devices;
    devices.builtIn(0, "4");
    devices.builtIn(1, "0");     // not present
    devices.builtIn(2, nullptr); // name unreadable
    devices.usb(QStringLiteral("ttyUSB0"), "0403", "6001", "3A123456789");
    devices.usb(QStringLiteral("ttyUSB1"), "0403", "6001", "2B000001");
    devices.usb(QStringLiteral("ttyUSB2"), "0403", "6001", "9C000001");
    devices.usb(QStringLiteral("ttyUSB10"), "067b", "2303", "1D000001", false);
    // [PORTS] names the perforator adapter COM7 by its by-id link, and takes COM33.
    const QMap<QString, QString> ports{{QStringLiteral("COM7"), devices.byIdLink("2B000001")},
                                       {QStringLiteral("COM33"), QStringLiteral("/dev/ttyACM9")}};
    FtdiPortList list;
    EXPECT_EQ(FindFtdiPorts(list, ports, devices.roots()), 5);
    // ttyS0 is COM1. ttyUSB0 ('3') is a line adapter with serial cut to "3A123456"; it takes
    // COM34, since [PORTS] holds COM33. ttyUSB1 ('2') keeps COM7 from its by-id link. ttyUSB2
    // ('9') and the non-FTDI ttyUSB10 are plain ports, COM35 and COM36. ttyUSB10 comes after
    // ttyUSB2, in numeric order.
    EXPECT_EQ(describe(list), (QStringList{"COM1 0 ", "COM34 1 3A123456", "COM7 2 2B000001", "COM35 0 ", "COM36 0 "}));
    EXPECT_EQ(list.Item(1).device, devices.byIdLink("3A123456789"));
    // Without a by-id link the device falls back to the dev path.
    EXPECT_EQ(list.Item(4).device, devices.roots().dev + QStringLiteral("/ttyUSB10"));
}

// An attribute that is no file of its own (a FIFO without a writer, a device, a
// link, a folder, 1 GiB) is as good as none: the port is passed over at once.
TEST(PortDiscovery, AnAttributeThatIsNoFileIsNotRead)
{
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Empty)
            continue;
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        FakeDevices devices;
        devices.builtIn(0, nullptr);
        // The type file is replaced by an entry of this kind; changes() is empty while the entry
        // stays as it was made.
        const testsupport::HostileEntry type(devices.roots().sys + QStringLiteral("/class/tty/ttyS0/type"), kind);
        ASSERT_TRUE(type.made());
        FtdiPortList list;
        EXPECT_EQ(FindFtdiPorts(list, {}, devices.roots()), 0);
        EXPECT_EQ(type.changes(), QString());
    }
}

TEST(PortDiscovery, AtMostTenPorts)
{
    FakeDevices devices;
    // Fourteen present ports are made, but discovery stops at ten, the tenth being ttyS9 as COM10.
    for (int i = 0; i < 14; ++i)
        devices.builtIn(i, "4");
    FtdiPortList list;
    EXPECT_EQ(FindFtdiPorts(list, {}, devices.roots()), kMaxFtdiPorts);
    EXPECT_EQ(list.Item(9).PortName, QStringLiteral("COM10"));
}

TEST(PortDiscovery, PrinterPorts)
{
    FakeDevices devices;
    for (const char* name : {"lp0", "lp1", "usb/lp0"}) {
        QDir().mkpath(devices.roots().dev + QStringLiteral("/usb"));
        testsupport::writeFile(devices.roots().dev + u'/' + QString::fromLatin1(name), {});
    }
    const QString usbLp = devices.roots().dev + QStringLiteral("/usb/lp0");
    // lp0 and lp1 give "PRN", "LPT1" and "LPT2", then the USB printer by its path. The stored LPT1
    // is already in the list and is not added twice.
    EXPECT_EQ(FindPrinterPorts(QStringLiteral("LPT1"), devices.roots()), (QStringList{"PRN", "LPT1", "LPT2", usbLp}));
    // The stored LPT5 is missing, so it is appended at the end.
    EXPECT_EQ(FindPrinterPorts(QStringLiteral("LPT5"), devices.roots()), (QStringList{"PRN", "LPT1", "LPT2", usbLp, "LPT5"}));
}

} // namespace
} // namespace vorlink
