#pragma once

#include "workstation/core/modulescripts/modulecontrol.h"
#include "workstation/core/modulescripts/widgets/tctrlmodulesfrm.h"
#include "workstation/core/modulescripts/widgets/textmodulesform.h"
#include "workstation/core/ports/menuactionsport.h"

#include <QPointer>

namespace workstation {

class AdminMode;
class NamedConnections;

// The menu items "Модули" and "Внешние модули". The module control window is built
// at its first use and kept; the interaction settings window is new at every use.
// Both are shown modally (`dialogs` false: built but not waited for).
class ModuleMenuActions : public MenuActionsPort {
public:
    ModuleMenuActions(ModuleSender& modules, MainWindowService& window, NamedConnections& connections, const AdminMode& admin,
                      FormServices& forms, bool dialogs);
    ~ModuleMenuActions() override;

    bool ModuleCommands(QWidget* mainWindow) override;
    bool ExternalModules(QWidget* mainWindow) override;

    TCtrlModulesFrm* CtrlModulesFrm() const { return m_form; }
    // The interaction settings window while it is open (without dialogs: the last one).
    TExtModulesForm* ExtModulesForm() const { return m_extForm; }

private:
    ModuleControl m_control;
    NamedConnections& m_connections;
    const AdminMode& m_admin;
    FormServices& m_forms;
    bool m_dialogs;
    QPointer<TCtrlModulesFrm> m_form;
    QPointer<TExtModulesForm> m_extForm;
};

} // namespace workstation
