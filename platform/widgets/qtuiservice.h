#pragma once

#include "platform/uiservice.h"

namespace platform {

// Real dialogs over Qt Widgets.
std::unique_ptr<UiService> makeQtUiService();

// Installs the UI service a program runs with: the UI_LOG stand-in when that
// variable names a file, real dialogs otherwise.
void installUiService();

} // namespace platform
