#pragma once

#include <QString>

#include <cstdint>

namespace workstation {

class CashHubPort;
class ModuleCommandPort;
class PaymentListPort;
class TelegramPort;

// The router's owner: the main window's side of the hub.
class RouterHost {
public:
    virtual ~RouterHost() = default;
    // The module table changed: repaint the status bar, refresh the module toolbar.
    virtual void ModulesChanged() = 0;
    // Window handles modules receive as int32 (answer 101, command 102).
    virtual std::int32_t MainWindowHandle() = 0;
    virtual std::int32_t ModulePanelHandle() = 0;
    // The `name` of a command in table `commands`; empty when unknown or while
    // the commands are not at hand, and the number is shown instead.
    virtual QString CommandName(int command) const = 0;
    virtual bool AdminModeActive() const = 0;
};

// The subsystems the router hands packets to.
struct RouterPorts {
    CashHubPort& cash;
    PaymentListPort& payments;
    TelegramPort& telegrams;
    ModuleCommandPort& moduleCommands;
};

} // namespace workstation
