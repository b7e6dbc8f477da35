#include "link/channel/comport.h"

#include "platform/inifile.h"

#include <QRegularExpression>

namespace vorlink {

QString resolveComPort(const QString& name, const QString& settingsPath)
{
    if (!settingsPath.isEmpty()) {
        const platform::IniFile ini(settingsPath);
        const QString device = ini.readString(QStringLiteral("PORTS"), name);
        if (!device.isEmpty())
            return device;
    }
    if (name.startsWith(u'/'))
        return name;
    static const QRegularExpression comNumber(QStringLiteral("^COM([1-9][0-9]*)$"));
    if (const QRegularExpressionMatch match = comNumber.match(name); match.hasMatch())
        return QStringLiteral("/dev/ttyS") + QString::number(match.captured(1).toLongLong() - 1);
    return {};
}

} // namespace vorlink
