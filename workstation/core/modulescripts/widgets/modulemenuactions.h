#pragma once

#include "workstation/core/modulescripts/modulecontrol.h"
#include "workstation/core/modulescripts/widgets/tctrlmodulesfrm.h"
#include "workstation/core/ports/menuactionsport.h"

#include <QPointer>

namespace workstation {

class NamedConnections;

// The menu item "Модули": the module control window, built at its first use and
// kept; shown modally each time (`dialogs` false: built but not waited for).
class ModuleMenuActions : public MenuActionsPort {
public:
    ModuleMenuActions(ModuleSender& modules, MainWindowService& window, NamedConnections& connections, bool dialogs);
    ~ModuleMenuActions() override;

    bool ModuleCommands(QWidget* mainWindow) override;

    TCtrlModulesFrm* CtrlModulesFrm() const { return m_form; }

private:
    ModuleControl m_control;
    NamedConnections& m_connections;
    bool m_dialogs;
    QPointer<TCtrlModulesFrm> m_form;
};

} // namespace workstation
