#pragma once

namespace workstation {

class DbConnection;

// The module command templates and scripts: loaded once the main connection is
// up, and the modules' answers to the template commands (551-553, 651-653). The
// null object loads nothing and drops the answers.
class ModuleCommandPort {
public:
    virtual ~ModuleCommandPort() = default;
    virtual void LoadModuleCommands(DbConnection& connection) { (void)connection; }
    virtual void OnModuleAnswer(const unsigned char* packet, int length)
    {
        (void)packet;
        (void)length;
    }
};

} // namespace workstation
