#pragma once

namespace platform {
class UiService;
}

namespace workstation {

class CashRequestRegistry;
class DbConnection;
class ILogger;
class MainWindowService;
class ModuleLauncher;
class ModuleSender;
class RegisterTurn;
class StartupSettings;
class WaitCountdown;
class WaitTicks;
class WorkJournal;

// What the cash objects share, wired once by the cash subsystem.
struct CashContext {
    ModuleSender& sender;
    CashRequestRegistry& registry;
    WaitTicks& ticks;
    MainWindowService& window;
    ModuleLauncher& launcher;
    StartupSettings& settings;
    DbConnection& connection; // the main connection ("winzelk")
    ILogger* logger;
    WorkJournal& journal;
    platform::UiService& ui;  // the program's, what the cash objects ask the user through
    RegisterTurn& turn;       // shared with the receipt exchange
    WaitCountdown& countdown; // where the register's waits count their seconds down
};

} // namespace workstation
