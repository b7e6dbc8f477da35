#pragma once

#include "workstation/core/forms/formregistry.h"
#include "workstation/core/forms/formsettings.h"

namespace platform {
class UiService;
}

namespace workstation {

// What the workstation's windows share: the program's UI service they ask the user
// through, the registry that gives them one font and the file that keeps their
// places. The program's main builds it before the main window and keeps it past the
// last window; every window (TBaseForm) is given it.
struct FormServices {
    explicit FormServices(platform::UiService& programUi)
        : ui(programUi)
    {
    }

    platform::UiService& ui;
    FormRegistry registry;
    FormSettingsFile settings;
};

} // namespace workstation
