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
    // The module table changed: repaint the status bar, refresh the module
    // toolbar. On the UI thread.
    virtual void ModulesChanged() = 0;
    // The main window's handle, which a registered module gets as int32 in its
    // answer 101. Asked on the hub thread.
    virtual std::int32_t MainWindowHandle() = 0;
    // The module panel's handle for command 102; asked by the senders' thread.
    virtual std::int32_t ModulePanelHandle() = 0;
    // The `name` of a command in table `commands`; empty when unknown or while
    // the commands are not at hand, and the number is shown instead. Asked on
    // the hub thread and the UI thread.
    virtual QString CommandName(int command) const = 0;
    // Asked on the hub thread.
    virtual bool AdminModeActive() const = 0;
};

// The subsystems the router hands packets to, on the UI thread.
struct RouterPorts {
    CashHubPort& cash;
    PaymentListPort& payments;
    TelegramPort& telegrams;
    ModuleCommandPort& moduleCommands;
};

} // namespace workstation
