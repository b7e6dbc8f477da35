#pragma once

#include "admin/shell/ports/childwindowsport.h"
#include "admin/shell/ports/commandlineport.h"

#include <memory>

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

// What the shell takes from the rest of the program, handed over once by the
// program's entry: the program's UI service, which every window and dialog asks
// the user through, and the ports, left at their null objects until set.
struct ShellServices {
    explicit ShellServices(platform::UiService& programUi);

    platform::UiService& ui;
    std::shared_ptr<CommandLinePort> commandLine = std::make_shared<CommandLinePort>();
    std::shared_ptr<ChildWindowsPort> childWindows;
};

} // namespace quarim
