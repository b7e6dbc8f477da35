/*
 * Maps a port name to a device path, asking the settings file before the built-in rules.
 */
#include "link/channel/comport.h"

#include <QRegularExpression>

namespace vorlink {

QString resolveComPort(const QString& name, const QString& settingsPath)
{
    return ComPortResolver(settingsPath)(name);
}

ComPortResolver::ComPortResolver(const QString& settingsPath, platform::IniFile::SharedLines* shared)
{
    // Without a settings path no file is read, and only the path and COMn rules apply.
    if (!settingsPath.isEmpty())
        m_settings.emplace(settingsPath, platform::CodePage::Cp1251, shared);
}

QString ComPortResolver::operator()(const QString& name) const
{
    if (m_settings) {
        const QString device = m_settings->readString(QStringLiteral("PORTS"), name);
        if (!device.isEmpty())
            return device;
    }
    if (name.startsWith(u'/'))
        return name;
    static const QRegularExpression comNumber(QStringLiteral("^COM([1-9][0-9]*)$"));
    // COM3 gives /dev/ttyS2. COM0 and COM03 fail the pattern and fall through to an empty result.
    if (const QRegularExpressionMatch match = comNumber.match(name); match.hasMatch())
        return QStringLiteral("/dev/ttyS") + QString::number(match.captured(1).toLongLong() - 1);
    // An empty result means the name could not be mapped.
    return {};
}

} // namespace vorlink
