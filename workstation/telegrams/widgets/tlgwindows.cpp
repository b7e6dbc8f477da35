#include "workstation/telegrams/widgets/tlgwindows.h"

#include "workstation/core/services/coreservices.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/telegrams/services/telegramservices.h"
#include "workstation/telegrams/services/tlgworkplace.h"
#include "workstation/telegrams/widgets/talltlgform.h"
#include "workstation/telegrams/widgets/tcrsqueryform.h"
#include "workstation/telegrams/widgets/tdictioneriesform.h"
#include "workstation/telegrams/widgets/ttlgform.h"
#include "workstation/telegrams/widgets/ttlgstat.h"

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
    delete m_stat.data();
    delete m_list.data();
}

TAllTlgForm& TlgWindows::AllTlgForm()
{
    if (!m_list) {
        const CoreServices& core = m_telegrams.Core();
        TlgListServices s{core.connections.Tlg(),
                          core.settings.Settings(),
                          [this] { return m_telegrams.CurrentOperator(); },
                          [this](QWidget* owner) { OpenNewTlg(owner); },
                          [this](QWidget* owner) { ShowCRSQuery(owner); },
                          [this](QWidget* owner) { ShowDictionaries(owner); }};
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

TTlgStat* TlgWindows::StatForm() const
{
    return m_stat;
}

bool TlgWindows::ShowTlgStat(QWidget* owner)
{
    if (!m_stat) {
        const CoreServices& core = m_telegrams.Core();
        const WorkstationSettings& s = core.settings.Settings();
        TlgStatServices services{core.connections.Tlg(),
                                 s.databaseName,
                                 s.workPlaceDepart,
                                 s.workPlaceNumber,
                                 core.settings.SettingsPath(),
                                 [this] { return m_telegrams.Duty().name; },
                                 [this] { return m_telegrams.Duty().printerType; },
                                 [this] { return m_telegrams.Duty().printerIndex; }};
        m_stat = new TTlgStat(std::move(services), owner);
        m_stat->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (m_dialogs)
        m_stat->exec();
    return true;
}

void TlgWindows::ShowCRSQuery(QWidget* owner)
{
    const CoreServices& core = m_telegrams.Core();
    const WorkstationSettings& s = core.settings.Settings();
    CRSQueryServices services{core.connections.Tlg(), core.journal,      m_telegrams.Exchange(),
                              s.workPlaceDepart,      s.workPlaceNumber, [this] { return m_telegrams.CurrentOperator(); }};
    const TlgWorkplace& wp = TlgWorkplaceSettings();
    TCRSQueryForm form(std::move(services), wp.crsIndex, wp.fromIndex, owner);
    if (m_runCRSQuery)
        m_runCRSQuery(form);
    else if (m_dialogs)
        form.exec();
}

void TlgWindows::ShowDictionaries(QWidget* owner)
{
    const CoreServices& core = m_telegrams.Core();
    DictionariesServices services{
        core.connections.Tlg(), core.admin.active(), [] { return TlgWorkplaceSettings().tlgFileStencil; },
        [this](const QString& stencil) { m_telegrams.SaveFileStencil(stencil); }, [this] { m_telegrams.ReloadWorkplace(false); }};
    TDictioneriesForm form(std::move(services), owner);
    if (m_runDictionaries)
        m_runDictionaries(form);
    else if (m_dialogs)
        form.exec();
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
