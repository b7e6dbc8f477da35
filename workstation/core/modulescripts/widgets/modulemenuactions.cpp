/*
 * Carries out the two module menu items. The module control window is kept for reuse, while the
 * interaction settings window is rebuilt on each call.
 */
#include "workstation/core/modulescripts/widgets/modulemenuactions.h"

#include "workstation/core/modulescripts/widgets/tctrlmodulesfrm.h"
#include "workstation/core/modulescripts/widgets/textmodulesform.h"
#include "workstation/core/services/namedconnections.h"
#include "workstation/core/settings/adminmode.h"

namespace workstation {

ModuleMenuActions::ModuleMenuActions(ModuleSender& modules, MainWindowService& window, NamedConnections& connections,
                                     const AdminMode& admin, FormServices& forms, bool dialogs)
    : m_control(modules, window)
    , m_connections(connections)
    , m_admin(admin)
    , m_forms(forms)
    , m_dialogs(dialogs)
{
}

ModuleMenuActions::~ModuleMenuActions()
{
    // QPointer::data() is null once Qt has deleted a window, so the delete is then a no-op.
    delete m_form.data();
    delete m_extForm.data();
}

bool ModuleMenuActions::ModuleCommands(QWidget* mainWindow)
{
    // The module list is read from the main connection only at this first build.
    if (!m_form)
        m_form = new TCtrlModulesFrm(mainWindow, LoadControlledModules(m_connections.Main()), m_control);
    if (m_dialogs)
        m_form->exec();
    return true;
}

bool ModuleMenuActions::ExternalModules(QWidget* mainWindow)
{
    delete m_extForm.data();
    m_extForm = new TExtModulesForm(m_forms, mainWindow, m_connections.Main(), m_admin.active());
    if (m_dialogs) {
        m_extForm->exec();
        // Deleted after closing, so ExtModulesForm returns null until the next call.
        delete m_extForm.data();
    }
    return true;
}

} // namespace workstation
