#pragma once

class QWidget;

namespace workstation {

// The main menu's items whose windows and actions belong to other subsystems. Each
// operation returns true when it ran; the null object runs none, and the main
// window then says "Эта функция в данной версии программы не установлена".
// `mainWindow` is the frame window, the owner of what the operation opens.
class MenuActionsPort {
public:
    virtual ~MenuActionsPort() = default;

    // Processes / Cash
    virtual bool OpenShift(QWidget* mainWindow) { return none(mainWindow); }  // MOpen
    virtual bool XReport(QWidget* mainWindow) { return none(mainWindow); }    // MXReport
    virtual bool CloseShift(QWidget* mainWindow) { return none(mainWindow); } // MZReport
    virtual bool Encashment(QWidget* mainWindow) { return none(mainWindow); } // NEncashment
    // Processes
    virtual bool ModuleCommands(QWidget* mainWindow) { return none(mainWindow); } // cv1
    virtual bool WorkJournal(QWidget* mainWindow) { return none(mainWindow); }    // N5
    // Services
    virtual bool EMail(QWidget* mainWindow) { return none(mainWindow); }      // N8
    virtual bool Service066(QWidget* mainWindow) { return none(mainWindow); } // N0661
    // Menu bar
    virtual bool Payments(QWidget* mainWindow) { return none(mainWindow); }    // MPays
    virtual bool Encashments(QWidget* mainWindow) { return none(mainWindow); } // MEncashments
    // Service
    virtual bool Reports(QWidget* mainWindow) { return none(mainWindow); }             // N10
    virtual bool Mail(QWidget* mainWindow) { return none(mainWindow); }                // N11
    virtual bool InternetStatistics(QWidget* mainWindow) { return none(mainWindow); }  // N13
    virtual bool ClearOldData(QWidget* mainWindow) { return none(mainWindow); }        // NClearDB
    virtual bool UpdateProgram(QWidget* mainWindow) { return none(mainWindow); }       // NUpdateProgram
    virtual bool UpdateDatabase(QWidget* mainWindow) { return none(mainWindow); }      // NUpdateDB
    virtual bool ChooseCashRegister(QWidget* mainWindow) { return none(mainWindow); }  // CashAccess
    virtual bool Archive(QWidget* mainWindow) { return none(mainWindow); }             // nArch
    virtual bool CheckRepairDatabase(QWidget* mainWindow) { return none(mainWindow); } // nCheckRepair
    // Settings
    virtual bool WorkplaceSettings(QWidget* mainWindow) { return none(mainWindow); } // N12
    virtual bool ServiceSettings(QWidget* mainWindow) { return none(mainWindow); }   // Services
    virtual bool ExternalModules(QWidget* mainWindow) { return none(mainWindow); }   // N_ExtModules

    // Administrator mode was switched (open configuration windows follow it).
    virtual void AdminModeChanged() {}
    // One second of the update timer while it is enabled.
    virtual void UpdateTimerTick() {}

private:
    static bool none(QWidget*) { return false; }
};

} // namespace workstation
