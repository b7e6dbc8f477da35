#pragma once

#include <QString>

namespace workstation {

class DbConnection;

// The module command templates and scripts: loaded once the main connection is
// up, the modules' answers to the template commands (551-553, 651-653), and the
// scripts that the payment window and the barcode input run with their variables.
// The null object loads nothing, drops the answers and runs nothing.
class ModuleCommandPort {
public:
    virtual ~ModuleCommandPort() = default;
    virtual void LoadModuleCommands(DbConnection& connection) { (void)connection; }
    // The line that tells why an answer was dropped, empty when it was taken: the
    // hub writes it through its limit on what a peer may make it write.
    [[nodiscard("the hub journals a dropped answer")]] virtual QString OnModuleAnswer(const unsigned char* packet, int length)
    {
        (void)packet;
        (void)length;
        return {};
    }
    // Runs a script to its end; it may wait modally for a module's answer.
    virtual void RunScript(int number) { (void)number; }
    // The script variables (names in any case; an unset one reads as "").
    virtual QString Variable(const QString& name) const
    {
        (void)name;
        return {};
    }
    virtual void SetVariable(const QString& name, const QString& value)
    {
        (void)name;
        (void)value;
    }
    virtual void ClearVariables() {}
};

} // namespace workstation
