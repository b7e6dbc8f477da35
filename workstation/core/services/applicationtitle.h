#pragma once

#include <QString>

namespace workstation {

// The caption of the program's main window and of its message boxes.
inline const QString kApplicationTitle = QStringLiteral("WinZelk Телефонно-телеграфный пункт");

} // namespace workstation
