#include "workstation/telegrams/widgets/tlgwindows.h"

#include "workstation/core/services/coreservices.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/telegrams/services/telegramservices.h"
#include "workstation/telegrams/services/tlgworkplace.h"
#include "workstation/telegrams/widgets/talltlgform.h"
#include "workstation/telegrams/widgets/ttlgform.h"

namespace workstation {

TlgWindows::TlgWindows(TelegramServices& telegrams, FormPayInSeam::ServicesSource payments, bool dialogs,
                       FormPayInSeam::ModalRunner runPayment)
    : m_telegrams(telegrams)
    , m_payIn(std::move(payments), std::move(runPayment))
    , m_dialogs(dialogs)
{
}

TlgWindows::~TlgWindows()
{
    delete m_form.data();
    delete m_list.data();
}

TAllTlgForm& TlgWindows::AllTlgForm()
{
    if (!m_list) {
        const CoreServices& core = m_telegrams.Core();
        TlgListServices s{core.connections.Tlg(), core.settings.Settings(), [this] { return m_telegrams.CurrentOperator(); },
                          [this](QWidget* owner) { OpenNewTlg(owner); }};
        m_list = new TAllTlgForm(std::move(s), nullptr);
    }
    return *m_list;
}

bool TlgWindows::ShowAllTlgForm(QWidget* owner)
{
    (void)owner; // owned by the application
    TAllTlgForm& list = AllTlgForm();
    list.RefreshTlgList();
    if (m_dialogs)
        list.exec();
    return true;
}

void TlgWindows::RefreshTlgList(int flag)
{
    (void)flag;
    if (m_list)
        m_list->RefreshTlgList();
}

TTlgForm* TlgWindows::OpenForm() const
{
    return m_form;
}

int TlgWindows::WriteTlgToDB()
{
    return m_form ? m_form->Entry().WriteTlgToDB() : 0;
}

void TlgWindows::OpenNewTlg(QWidget* owner)
{
    const CoreServices& core = m_telegrams.Core();
    TlgEntryServices s{core.connections.Tlg(),
                       core.connections.Main(),
                       core.connections.PaymentTypes(),
                       core.settings.Settings(),
                       core.admin.active(),
                       core.journal,
                       m_telegrams.Exchange(),
                       m_payIn,
                       [this] { return m_telegrams.CurrentOperator(); },
                       [this](bool withTown) { m_telegrams.ReloadWorkplace(withTown); },
                       m_list ? m_list->InputHeadlineMode() : 0};
    TlgFormHooks hooks;
    hooks.printTlg = [this](const QString& text) {
        if (m_print)
            m_print(text);
    };
    hooks.inputHeadlineMode = [this] { return m_list ? m_list->InputHeadlineMode() : 0; };
    hooks.setInputHeadlineMode = [this](int mode) {
        if (m_list)
            m_list->SetInputHeadlineMode(mode);
    };
    hooks.saveHeadlineStencils
        = [this](const QString& stencil, const QString& mStencil) { m_telegrams.SaveHeadlineStencils(stencil, mStencil); };
    hooks.dialogs = m_dialogs;
    m_form = new TTlgForm(s, std::move(hooks), owner);
    m_form->setAttribute(Qt::WA_DeleteOnClose, false);
    m_payIn.SetOwner(m_form);
    m_form->OpenNewTlg();
    if (m_runEntry)
        m_runEntry(*m_form);
    else if (m_dialogs)
        m_form->exec();
    const bool ok = m_form && m_form->result() == QDialog::Accepted;
    const bool newRow = m_form && m_form->Entry().NewRow();
    delete m_form.data();
    if (ok)
        RefreshTlgList(newRow ? 1 : 0);
}

} // namespace workstation
