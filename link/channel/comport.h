#pragma once

#include "platform/comport.h"
#include "platform/inifile.h"

#include <QString>

#include <optional>

namespace vorlink {

using platform::COM_Port;

// The device of a COM name: the [PORTS] entry of the settings file when there is
// one, else COMn is /dev/ttyS(n-1); a path is taken as it is. The name is used
// whole.
QString resolveComPort(const QString& name, const QString& settingsPath);

// The same for the ports of one thread, which asks at every opening: the settings
// file is read at the first and read again only once it has changed.
class ComPortResolver {
public:
    // Sharing the settings file's lines read elsewhere in the program when handed them.
    explicit ComPortResolver(const QString& settingsPath, platform::IniFile::SharedLines* shared = nullptr);
    QString operator()(const QString& name) const;

private:
    std::optional<platform::IniFile> m_settings; // none without a settings file
};

} // namespace vorlink
