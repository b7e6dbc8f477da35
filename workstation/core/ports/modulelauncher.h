#pragma once

#include <QString>

#include <sys/types.h>

#include <optional>
#include <vector>

namespace workstation {

// A module program's name from table `modules` as the program to start: a bare
// name looked up in the executable's folder, without the ".exe" of the old
// platform. Nothing for a name that carries a path, arguments or nothing at all.
std::optional<QString> ModuleProgramName(const QString& fileName);

// Starts module programs.
class ModuleLauncher {
public:
    virtual ~ModuleLauncher() = default;
    // False when the program could not be started.
    virtual bool Start(const QString& program) = 0;
    // Collects programs that have ended meanwhile.
    virtual void Reap() {}
};

// Starts them from the executable's folder, with no shell and no arguments.
class ProcessModuleLauncher : public ModuleLauncher {
public:
    bool Start(const QString& program) override;
    void Reap() override;

private:
    std::vector<pid_t> m_started;
};

} // namespace workstation
