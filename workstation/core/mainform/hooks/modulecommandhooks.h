#pragma once

class DbConnection;

// The module command templates and scripts, loaded once the main connection is
// up. The base does nothing; the command-template part installs its own.
class ModuleCommandHooks {
public:
    virtual ~ModuleCommandHooks() = default;
    virtual void LoadModuleCommands(DbConnection& connection) { (void)connection; }
};
