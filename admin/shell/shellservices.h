#pragma once

#include "admin/shell/ports/childwindowsport.h"
#include "admin/shell/ports/commandlineport.h"

#include <memory>

namespace quarim {

// What the shell takes from the rest of the program, handed over once by the
// program's entry. Members left at their defaults are the null objects.
struct ShellServices {
    std::shared_ptr<CommandLinePort> commandLine = std::make_shared<CommandLinePort>();
    std::shared_ptr<ChildWindowsPort> childWindows = std::make_shared<ChildWindowsPort>();
};

} // namespace quarim
