/*
 * Builds a throwaway device tree inside a temporary folder, laid out like the sys and dev trees
 * that FindFtdiPorts and FindPrinterPorts read, and hands out its paths as a DeviceRoots. builtIn
 * adds a ttyS class folder, with an optional type file, and an empty dev file for the port. usb
 * adds a USB device folder holding the vendor, product and serial files, an interface folder below
 * it, a class entry whose device link points at that interface, a dev file and, if asked, a by-id
 * link. The roots point into the temporary folder held by the object.
 */
#pragma once

#include "link/shell/options/portdiscovery.h"

#include "testsupport/files.h"

#include <QDir>
#include <QFile>

namespace vorlink {

// A fake /sys and /dev: built-in ports with their driver's type, USB serial ports
// below a USB device folder with vendor, product and serial, by-id links.
class FakeDevices {
public:
    FakeDevices()
    {
        m_roots.sys = m_dir.filePath(QStringLiteral("sys"));
        m_roots.dev = m_dir.filePath(QStringLiteral("dev"));
        QDir().mkpath(m_roots.sys + QStringLiteral("/class/tty"));
        QDir().mkpath(m_roots.dev + QStringLiteral("/serial/by-id"));
    }
    const DeviceRoots& roots() const { return m_roots; }

    // With a null type no type file is written, so the port's type cannot be read.
    void builtIn(int number, const char* type)
    {
        const QString folder = m_roots.sys + QStringLiteral("/class/tty/ttyS") + QString::number(number);
        QDir().mkpath(folder);
        if (type)
            testsupport::writeFile(folder + QStringLiteral("/type"), type);
        testsupport::writeFile(m_roots.dev + QStringLiteral("/ttyS") + QString::number(number), {});
    }
    void usb(const QString& tty, const char* vendor, const char* product, const char* serial, bool byId = true)
    {
        const QString usbDevice = m_roots.sys + QStringLiteral("/devices/usb1/1-") + tty;
        const QString interface = usbDevice + QStringLiteral("/1-1:1.0/") + tty;
        QDir().mkpath(interface);
        testsupport::writeFile(usbDevice + QStringLiteral("/idVendor"), vendor);
        testsupport::writeFile(usbDevice + QStringLiteral("/idProduct"), product);
        testsupport::writeFile(usbDevice + QStringLiteral("/serial"), serial);
        const QString classEntry = m_roots.sys + QStringLiteral("/class/tty/") + tty;
        QDir().mkpath(classEntry);
        // The device link points at the interface folder; the USB device's attribute files sit two
        // levels above its target.
        QFile::link(interface, classEntry + QStringLiteral("/device"));
        testsupport::writeFile(m_roots.dev + u'/' + tty, {});
        if (byId)
            QFile::link(QStringLiteral("../../") + tty, byIdLink(serial));
    }
    QString byIdLink(const char* serial) const
    {
        // The link name holds the whole serial, not just its first eight characters.
        return m_roots.dev + QStringLiteral("/serial/by-id/usb-FTDI_") + QString::fromLatin1(serial)
            + QStringLiteral("-if00-port0");
    }

private:
    testsupport::TempFolder m_dir;
    DeviceRoots m_roots;
};

} // namespace vorlink
