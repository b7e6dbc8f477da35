#pragma once

#include "platform/comport.h"

#include <QString>

namespace vorlink {

using platform::COM_Port;

// The device of a COM name: the [PORTS] entry of the settings file when there is
// one, else COMn is /dev/ttyS(n-1); a path is taken as it is. The name is used
// whole.
QString resolveComPort(const QString& name, const QString& settingsPath);

} // namespace vorlink
