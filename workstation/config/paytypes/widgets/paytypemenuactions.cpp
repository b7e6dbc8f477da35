/*
 * Keeps the payment-type list as at most one form at a time, held through a QPointer so it reads
 * null once the window is gone. ServiceSettings either raises the existing form or builds a new
 * one. A new form goes into the frame's MDI area when there is one, or becomes a self-deleting
 * top-level window otherwise.
 */
#include "workstation/config/paytypes/widgets/paytypemenuactions.h"

#include "workstation/config/paytypes/widgets/tview_paytypes_f.h"
#include "workstation/core/forms/widgets/mdichild.h"

#include <QMdiArea>

namespace workstation {

PaytypeMenuActions::PaytypeMenuActions(const CoreServices& core, bool dialogs)
    : m_core(core)
    , m_dialogs(dialogs)
{
}

PaytypeMenuActions::~PaytypeMenuActions()
{
    if (m_form) {
        QWidget* frame = m_form->parentWidget();
        // Inside an MDI area the form's parent is the subwindow, so deleting that frame takes the
        // form with it; otherwise the form itself is deleted.
        delete (frame && frame->inherits("QMdiSubWindow") ? frame : m_form.data());
    }
}

bool PaytypeMenuActions::ServiceSettings(QWidget* mainWindow)
{
    if (m_form) {
        RaiseMdiChild(*m_form);
        return true;
    }
    PaytypeListServices services{m_core.connections.Main(), m_core.journal, m_core.admin, &m_core.connections.PaymentTypes()};
    services.rememberedRow = m_rememberedRow;
    if (!m_dialogs)
        services.runDialog = [](QDialog&) { return int(QDialog::Rejected); };
    m_form = new Tview_paytypes_f(m_core.forms, nullptr, services);
    if (QMdiArea* area = MdiAreaOf(mainWindow)) {
        ShowMdiChild(*area, *m_form);
    } else {
        m_form->setAttribute(Qt::WA_DeleteOnClose);
        m_form->show();
    }
    return true;
}

Tview_paytypes_f* PaytypeMenuActions::Form() const
{
    return m_form;
}

void PaytypeMenuActions::AdminModeChanged()
{
    if (m_form)
        m_form->FormActivate();
}

} // namespace workstation
