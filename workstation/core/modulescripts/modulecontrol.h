#pragma once

#include <QString>

#include <vector>

namespace workstation {

class DbConnection;
class MainWindowService;
class ModuleSender;

// A module program of the workplace as the module control window lists it.
struct ControlledModule {
    int id = 0;
    QString caption;  // bar_name
    QString fileName; // file_name
};

// The modules to run ("run = 1"), by id; nothing when the query fails.
std::vector<ControlledModule> LoadControlledModules(DbConnection& connection);

// What the module control window does to one module.
class ModuleControl {
public:
    ModuleControl(ModuleSender& modules, MainWindowService& window);

    // A module that is not connected and has a program name is started.
    void Start(const ControlledModule& module);
    // Commands 103, 101 and 102, only to a connected module.
    void Stop(int id);
    void Minimise(int id);
    void Restore(int id);

private:
    void sendWindowCommand(int id, int command);

    ModuleSender& m_modules;
    MainWindowService& m_window;
};

} // namespace workstation
