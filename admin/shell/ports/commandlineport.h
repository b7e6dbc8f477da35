#pragma once

#include <QStringList>

namespace quarim {

// Runs the program's command line (a dump by profile name) without any window and
// gives the process's exit code. The null object only knows its usage line.
class CommandLinePort {
public:
    virtual ~CommandLinePort() = default;
    virtual int RunCommandLine(const QStringList& arguments);
};

} // namespace quarim
