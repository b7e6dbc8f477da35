/*
 * Builds the list of serial ports offered as COM names, and the list of printer ports. Built-in
 * ttyS ports are kept only when the 8250 type shows them present. For ttyUSB and ttyACM, the code
 * climbs to the USB device and classifies FTDI adapters by their serial's first character. Each is
 * named from the [PORTS] mapping or given the next free COM number. Ports mapped by hand are then
 * added while their device exists. Every path is built from roots.sys and roots.dev.
 */
#include "link/shell/options/portdiscovery.h"

#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace vorlink {
namespace {

// The number of serial characters shown for an adapter.
constexpr qsizetype kSerialLength = 8;
const QString kFtdiVendor = QStringLiteral("0403");
const QString kFtdiProduct = QStringLiteral("6001");
// The 8250 driver's type of a port it did not find.
const QString kUnknownPortType = QStringLiteral("0");

// A device attribute holds one short line; the kernel gives its files a page's size.
constexpr qint64 kMaxAttributeBytes = 4096;

// A missing or unreadable attribute gives no value; the trim drops the attribute's trailing
// newline.
std::optional<QString> readValue(const QString& path)
{
    const platform::SmallFileRead read = platform::readSmallFile(path, kMaxAttributeBytes);
    if (!read.ok() || read.missing)
        return std::nullopt;
    return QString::fromUtf8(read.content.bytes()).trimmed();
}

// ttyS2 before ttyS10: the trailing number compared as a number.
QStringList naturalOrder(QStringList names)
{
    // The lazy first group leaves all trailing digits to the second, and a name without digits
    // gets number 0. Example: ttyS10 keys as ("ttyS", 10) and ttyS2 as ("ttyS", 2), so ttyS2 sorts
    // first. stable_sort keeps equal keys in listing order.
    static const QRegularExpression split(QStringLiteral("^(.*?)([0-9]*)$"));
    const auto key = [](const QString& name) {
        const QRegularExpressionMatch match = split.match(name);
        return std::pair(match.captured(1), match.captured(2).toLongLong());
    };
    std::stable_sort(names.begin(), names.end(), [&key](const QString& a, const QString& b) { return key(a) < key(b); });
    return names;
}

// The by-id link of a device, or the device itself.
QString stableDevice(const QString& device, const DeviceRoots& roots)
{
    // An unresolvable device has an empty canonical path and matches no link, so the device itself
    // is returned. Links are tried in name order, so the first matching by-id name wins.
    const QString target = QFileInfo(device).canonicalFilePath();
    const QDir byId(roots.dev + QStringLiteral("/serial/by-id"));
    for (const QFileInfo& link : byId.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!target.isEmpty() && link.canonicalFilePath() == target)
            return link.filePath();
    }
    return device;
}

// The USB device (the folder holding idVendor) above a tty's device folder.
QString usbDeviceFolder(const QString& ttyFolder)
{
    // Starts from the resolved device link and climbs parent folders until one holds idVendor.
    // Reaching "/" or failing to resolve gives empty, and the caller skips that tty.
    QString folder = QFileInfo(ttyFolder + QStringLiteral("/device")).canonicalFilePath();
    while (!folder.isEmpty() && folder != QStringLiteral("/")) {
        if (QFileInfo::exists(folder + QStringLiteral("/idVendor")))
            return folder;
        folder = QFileInfo(folder).path();
    }
    return {};
}

int adapterKind(const QString& vendor, const QString& product, const QString& serial)
{
    // Only FTDI 0403:6001 with a serial counts as an adapter, and the ids compare without case.
    // The serial's first character sets the kind: "3A001234" is a line adapter, "2..." a
    // perforator, anything else a plain port.
    if (vendor.compare(kFtdiVendor, Qt::CaseInsensitive) != 0 || product.compare(kFtdiProduct, Qt::CaseInsensitive) != 0
        || serial.isEmpty())
        return kPlainPort;
    if (serial.front() == u'1' || serial.front() == u'3')
        return kLineAdapter;
    if (serial.front() == u'2')
        return kPerforatorAdapter;
    return kPlainPort;
}

} // namespace

int FindFtdiPorts(FtdiPortList& list, const QMap<QString, QString>& ports, const DeviceRoots& roots)
{
    // The list is rebuilt from scratch on each call.
    list.clear();
    const QString classFolder = roots.sys + QStringLiteral("/class/tty");
    const QStringList names
        = naturalOrder(QDir(classFolder).entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot));
    static const QRegularExpression builtIn(QStringLiteral("^ttyS([0-9]+)$"));
    static const QRegularExpression usb(QStringLiteral("^tty(USB|ACM)[0-9]+$"));
    // Every COM name in the settings counts as taken from the start, so a new USB number never
    // reuses a name the settings give to another device.
    QStringList taken = ports.keys();

    for (const QString& name : names) {
        // The kMaxFtdiPorts cap also bounds the hand-mapped loop below.
        if (list.Count() >= kMaxFtdiPorts)
            break;
        const QString folder = classFolder + u'/' + name;
        const QString device = roots.dev + u'/' + name;
        if (const QRegularExpressionMatch match = builtIn.match(name); match.hasMatch()) {
            const std::optional<QString> type = readValue(folder + QStringLiteral("/type"));
            // Ports the driver did not find (type 0), and ports whose type cannot be read, are
            // skipped. ttyS0 becomes COM1 and ttyS3 COM4.
            if (!type || *type == kUnknownPortType)
                continue;
            const QString portName = QStringLiteral("COM") + QString::number(match.captured(1).toInt() + 1);
            list.append({portName, kPlainPort, {}, device});
            taken << portName;
            continue;
        }
        if (!usb.match(name).hasMatch())
            continue;
        const QString usbFolder = usbDeviceFolder(folder);
        if (usbFolder.isEmpty())
            continue;
        const QString serial = readValue(usbFolder + QStringLiteral("/serial")).value_or(QString());
        const int kind = adapterKind(readValue(usbFolder + QStringLiteral("/idVendor")).value_or(QString()),
                                     readValue(usbFolder + QStringLiteral("/idProduct")).value_or(QString()), serial);
        const QString stable = stableDevice(device, roots);
        const QString target = QFileInfo(stable).canonicalFilePath();
        QString portName;
        // A saved mapping matches by the by-id link, the raw device or a shared canonical target.
        // A device saved as its by-id link therefore keeps its COM name when its tty number
        // changes.
        for (auto it = ports.cbegin(); it != ports.cend(); ++it) {
            if (it.value() == stable || it.value() == device
                || (!target.isEmpty() && QFileInfo(it.value()).canonicalFilePath() == target)) {
                portName = it.key();
                break;
            }
        }
        // Without a mapping, the port gets the first COMn not yet taken, counting from
        // kFirstUsbComNumber.
        for (int number = kFirstUsbComNumber; portName.isEmpty(); ++number) {
            const QString candidate = QStringLiteral("COM") + QString::number(number);
            if (!taken.contains(candidate))
                portName = candidate;
        }
        taken << portName;
        // A serial is shown only for adapters, cut to kSerialLength characters; the device
        // recorded is the stable path.
        list.append({portName, kind, kind == kPlainPort ? QString() : serial.left(kSerialLength), stable});
    }
    // A port the settings map by hand ([PORTS] COMn=device, a pseudo-terminal
    // for one) is offered while its device is there.
    for (auto it = ports.cbegin(); it != ports.cend() && list.Count() < kMaxFtdiPorts; ++it) {
        // A mapped name already listed is not added twice, and a mapping whose path does not exist
        // is left out.
        bool listed = false;
        for (int i = 0; i < list.Count() && !listed; ++i)
            listed = list.Item(i).PortName == it.key();
        if (!listed && QFileInfo::exists(it.value()))
            list.append({it.key(), kPlainPort, {}, it.value()});
    }
    return list.Count();
}

QStringList FindPrinterPorts(const QString& stored, const DeviceRoots& roots)
{
    QStringList result;
    // lp0 gives both PRN and LPT1, and lp1 gives LPT2. Names such as lpx fail the pattern and are
    // skipped.
    const QStringList lp = naturalOrder(QDir(roots.dev).entryList({QStringLiteral("lp*")}, QDir::Files | QDir::System));
    static const QRegularExpression lpNumber(QStringLiteral("^lp([0-9]+)$"));
    for (const QString& name : lp) {
        const QRegularExpressionMatch match = lpNumber.match(name);
        if (!match.hasMatch())
            continue;
        const int number = match.captured(1).toInt();
        if (number == 0)
            result << QStringLiteral("PRN");
        result << QStringLiteral("LPT") + QString::number(number + 1);
    }
    const QDir usbPrinters(roots.dev + QStringLiteral("/usb"));
    for (const QString& name : naturalOrder(usbPrinters.entryList({QStringLiteral("lp*")}, QDir::Files | QDir::System)))
        result << usbPrinters.filePath(name);
    // A stored choice stays offered even when its device is absent.
    if (!stored.isEmpty() && !result.contains(stored))
        result << stored;
    return result;
}

} // namespace vorlink
