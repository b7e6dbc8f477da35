/*
 * Builds and runs the workplace settings dialog for the cash menu. It hands the dialog a host that
 * forwards its shift and operator questions to the bound cash port and to the core settings and
 * modules. RunWorkplaceDialog locks the port and fills the form's services from the current
 * settings and admin mode. It presets the no-cash box and maps how the dialog ended to a
 * DialogAnswer.
 */
#include "workstation/config/workplace/widgets/workplacedialoghooks.h"

#include "common/hubframe/modulepacket.h"
#include "workstation/config/workplace/widgets/trmconfigform.h"
#include "workstation/core/forms/widgets/tmsgform.h"
#include "workstation/core/services/applicationtitle.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"

#include <QApplication>
#include <QPrinterInfo>

namespace workstation {

namespace {

// The dialog's view of the main window and the cash subsystem.
class CashOperatorChoiceHost : public OperatorChoiceHost {
public:
    CashOperatorChoiceHost(const CoreServices& core, WorkplaceCashPort& cash, bool dialogs)
        : m_core(core)
        , m_cash(cash)
        , m_dialogs(dialogs)
    {
    }
    int CheckOpenSmena() override
    {
        const WorkstationSettings& s = m_core.settings.Settings();
        // Depart and number come from the settings as they are at each call, not from the values
        // the form was built with.
        return m_cash.CheckOpenSmenaAt(s.workPlaceDepart, s.workPlaceNumber);
    }
    bool ReadOperInfo() override { return m_cash.ReadOperInfo(); }
    bool UseCash() const override { return m_core.settings.Settings().useCash; }
    bool CashModuleConnected() const override { return m_core.modules.IsModuleConnected(common::hubmodule::kCash); }
    void OpenShift() override { m_cash.OpenShift(); }
    void Trace(const QString& text) override { m_cash.Trace(text); }
    void ShowMsg(const QString& text) override
    {
        // The hooks' dialogs flag is passed on to ShowMsg along with the application title and an
        // empty detail text.
        workstation::ShowMsg(m_core.forms, text, kApplicationTitle, QString(), m_dialogs);
    }

private:
    const CoreServices& m_core;
    WorkplaceCashPort& m_cash;
    bool m_dialogs;
};

} // namespace

QStringList SystemPrinterNames()
{
    return QPrinterInfo::availablePrinterNames();
}

// A null inner is replaced by a default CashMenuHooks, so the forwarding hooks never call through
// a null m_inner.
WorkplaceDialogHooks::WorkplaceDialogHooks(const CoreServices& core, std::unique_ptr<CashMenuHooks> inner, bool dialogs)
    : m_core(core)
    , m_inner(inner ? std::move(inner) : std::make_unique<CashMenuHooks>())
    , m_dialogs(dialogs)
{
}

CashMenuHooks::DialogAnswer WorkplaceDialogHooks::RunWorkplaceDialog(bool noCash)
{
    // An unbound port, or one whose owner has already destroyed it, gives NotInstalled before any
    // form is made.
    const std::shared_ptr<WorkplaceCashPort> cash = m_cash.lock();
    if (!cash)
        return DialogAnswer::NotInstalled;
    // The host lives on this stack frame, so it outlives the form that holds it by reference
    // through Services.
    CashOperatorChoiceHost host(m_core, *cash, m_dialogs);
    const WorkstationSettings& s = m_core.settings.Settings();
    TRMConfigForm form(m_core.forms,
                       {m_core.connections.Main(),
                        m_core.journal,
                        host,
                        s.workPlaceDepart,
                        s.workPlaceNumber,
                        m_core.admin.active(),
                        SystemPrinterNames(),
                        {}},
                       QApplication::activeWindow());
    // The caller's no-cash state is set before exec, so the dialog opens with it; the answer is
    // read back from the same box.
    form.NoCash()->setChecked(noCash);
    // Without dialogs the form is still constructed but exec is skipped, which yields Cancelled.
    if (!m_dialogs || form.exec() != QDialog::Accepted)
        return DialogAnswer::Cancelled;
    return form.NoCash()->isChecked() ? DialogAnswer::NoCash : DialogAnswer::UseCash;
}

} // namespace workstation
