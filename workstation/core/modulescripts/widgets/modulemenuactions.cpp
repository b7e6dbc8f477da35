#include "workstation/core/modulescripts/widgets/modulemenuactions.h"

#include "workstation/core/modulescripts/widgets/tctrlmodulesfrm.h"
#include "workstation/core/services/namedconnections.h"

namespace workstation {

ModuleMenuActions::ModuleMenuActions(ModuleSender& modules, MainWindowService& window, NamedConnections& connections,
                                     bool dialogs)
    : m_control(modules, window)
    , m_connections(connections)
    , m_dialogs(dialogs)
{
}

ModuleMenuActions::~ModuleMenuActions()
{
    delete m_form.data();
}

bool ModuleMenuActions::ModuleCommands(QWidget* mainWindow)
{
    if (!m_form)
        m_form = new TCtrlModulesFrm(mainWindow, LoadControlledModules(m_connections.Main()), m_control);
    if (m_dialogs)
        m_form->exec();
    return true;
}

} // namespace workstation
