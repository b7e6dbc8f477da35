/*
 * Makes and opens the telegram windows. The list form is made once and kept, the entry form is
 * made for each opening and deleted after its run, the statistics window is made when missing, and
 * the query, dictionaries and view dialogs live only for one call. Each window gets a services
 * struct built from the core connections and settings of TelegramServices, together with lambdas
 * that call back into this object; the list's hooks for new, edit, view, copy, annul and print
 * therefore come back to OpenNewTlg, OpenStored, AnnulTlg and PrintTlg. The runner and hook
 * setters take the place of modal exec, and with m_dialogs false nothing is executed modally. The
 * QPointer fields turn null when their widgets are deleted, and the destructor and the accessors
 * rely on that.
 */
#include "workstation/telegrams/widgets/tlgwindows.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/printing/reportprinting.h"
#include "workstation/core/services/applicationtitle.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/services/telegramservices.h"
#include "workstation/telegrams/services/tlgworkplace.h"
#include "workstation/telegrams/widgets/talltlgform.h"
#include "workstation/telegrams/widgets/tcrsqueryform.h"
#include "workstation/telegrams/widgets/tdictioneriesform.h"
#include "workstation/telegrams/widgets/tinputtlgviewform.h"
#include "workstation/telegrams/widgets/tlgprinter.h"
#include "workstation/telegrams/widgets/ttlgform.h"
#include "workstation/telegrams/widgets/ttlgstat.h"

namespace workstation {

TlgWindows::TlgWindows(TelegramServices& telegrams, std::shared_ptr<PayInSeam> payIn, bool dialogs)
    : m_telegrams(telegrams)
    , m_payIn(payIn ? std::move(payIn) : std::make_shared<PayInSeam>())
    , m_dialogs(dialogs)
{
}

TlgWindows::~TlgWindows()
{
    // A window already freed leaves a null QPointer, and deleting null does nothing; the
    // statistics window frees itself that way.
    delete m_form.data();
    delete m_stat.data();
    delete m_list.data();
}

TAllTlgForm& TlgWindows::AllTlgForm()
{
    // Made on first use with no parent, so only the destructor frees it; the hooks capture this
    // and reach the other windows through it.
    if (!m_list) {
        const CoreServices& core = m_telegrams.Core();
        TlgListHooks hooks;
        hooks.openNewTlg = [this](QWidget* owner) { OpenNewTlg(owner); };
        hooks.openForEdit = [this](QWidget* owner) { OpenStored(owner, TlgFormMode::Edit); };
        hooks.openForView = [this](QWidget* owner) { OpenStored(owner, TlgFormMode::View); };
        hooks.openCopy = [this](QWidget* owner) { OpenStored(owner, TlgFormMode::Copy); };
        hooks.annul = [this](QWidget* owner, int id) { AnnulTlg(owner, id); };
        hooks.viewText = [this](QWidget* owner, const QString& text) { ViewText(owner, text); };
        hooks.print = [this](const QString& text) { return PrintTlg(text); };
        hooks.crsQuery = [this](QWidget* owner) { ShowCRSQuery(owner); };
        hooks.dictionaries = [this](QWidget* owner) { ShowDictionaries(owner); };
        // A test chooser wins; without dialogs no shift is chosen; otherwise the payment dialog
        // opens over `owner` and its choice is mapped into TlgShift.
        hooks.otherShift = [this](QWidget* owner) -> std::optional<TlgShift> {
            if (m_chooseShift)
                return m_chooseShift();
            if (!m_dialogs)
                return std::nullopt;
            m_payIn->SetOwner(owner);
            const auto chosen = m_payIn->SelectOtherSmena(m_telegrams.Core().forms.ui, true, true);
            if (!chosen)
                return std::nullopt;
            return TlgShift{chosen->operId, chosen->shiftDate, chosen->shiftDateForDisplay, chosen->operName};
        };
        // Operator, exchange and payment setting are lambdas, so the list reads the current values
        // at each use rather than at creation.
        TlgListServices s{core.connections.Tlg(),
                          core.settings.Settings(),
                          [this] { return m_telegrams.CurrentOperator(); },
                          [this]() -> TlgFileExchange& { return m_telegrams.Exchange(); },
                          core.journal,
                          *m_payIn,
                          core.connections.PaymentTypes(),
                          [this](int tlgId, int paymentId) { m_telegrams.SetTlgPayment(tlgId, paymentId); },
                          std::move(hooks),
                          core.handoff};
        m_list = new TAllTlgForm(core.forms, std::move(s), nullptr);
    }
    return *m_list;
}

bool TlgWindows::ShowAllTlgForm(QWidget* owner)
{
    (void)owner; // owned by the application
    TAllTlgForm& list = AllTlgForm();
    // Read again before showing, so the rows are current even when the window was made earlier;
    // the call returns true in every case.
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
    // With WA_DeleteOnClose, QDialog::exec deletes the window once it returns and m_stat turns
    // null, so the next call makes a new one; without dialogs it is kept. The duty lambdas read
    // the printer at each print.
    if (!m_stat) {
        const CoreServices& core = m_telegrams.Core();
        const WorkstationSettings& s = core.settings.Settings();
        TlgStatServices services{core.connections.Tlg(),
                                 *core.reportText,
                                 s.databaseName,
                                 s.workPlaceDepart,
                                 s.workPlaceNumber,
                                 core.settings.SettingsPath(),
                                 [this] { return m_telegrams.Duty().name; },
                                 [this] { return m_telegrams.Duty().printerType; },
                                 [this] { return m_telegrams.Duty().printerIndex; }};
        m_stat = new TTlgStat(core.forms, std::move(services), owner);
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
    CRSQueryServices services{core.connections.Tlg(),
                              core.journal,
                              core.forms.ui,
                              m_telegrams.Exchange(),
                              s.workPlaceDepart,
                              s.workPlaceNumber,
                              [this] { return m_telegrams.CurrentOperator(); }};
    // The query starts from the index values of the workplace state.
    const TlgWorkplace& wp = m_telegrams.WorkplaceState()->settings;
    TCRSQueryForm form(core.forms, std::move(services), wp.crsIndex, wp.fromIndex, owner);
    // A test runner gets the form instead of exec; with neither runner nor dialogs the form is
    // made and freed unseen. Being on the stack, it is freed on return in each case.
    if (m_runCRSQuery)
        m_runCRSQuery(form);
    else if (m_dialogs)
        form.exec();
}

void TlgWindows::ShowDictionaries(QWidget* owner)
{
    const CoreServices& core = m_telegrams.Core();
    // The admin flag is read once, at creation; the file stencil is read at each use, and after a
    // change the workplace is reloaded without the town data (false).
    DictionariesServices services{
        core.connections.Tlg(), core.admin.active(), [this] { return m_telegrams.WorkplaceState()->settings.tlgFileStencil; },
        [this](const QString& stencil) { m_telegrams.SaveFileStencil(stencil); }, [this] { m_telegrams.ReloadWorkplace(false); }};
    TDictioneriesForm form(core.forms, std::move(services), owner);
    if (m_runDictionaries)
        m_runDictionaries(form);
    else if (m_dialogs)
        form.exec();
}

// A call before the list exists does nothing.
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
    // With no entry form open this is 0 and nothing is written.
    return m_form ? m_form->Entry().WriteTlgToDB() : 0;
}

// Printer type and index come from the operator on duty; the font name and size from the
// workstation settings only when set (a non-empty name, a size above 0), otherwise the struct's
// Courier New 12; the raw port and PDF file from the report printer settings, read from the file
// at each call.
TlgPrintSettings TlgWindows::PrintSettings() const
{
    const CoreServices& core = m_telegrams.Core();
    const WorkstationSettings& ws = core.settings.Settings();
    const OperatorOnDuty duty = m_telegrams.Duty();
    const ReportPrinterSettings printers = ReadReportPrinterSettings(core.settings.SettingsPath());
    TlgPrintSettings s;
    s.printerType = duty.printerType;
    s.printerIndex = duty.printerIndex;
    if (!ws.tlgPrintFontName.isEmpty())
        s.fontName = ws.tlgPrintFontName;
    if (ws.tlgPrintFontSize > 0)
        s.fontSize = ws.tlgPrintFontSize;
    s.fontBold = ws.tlgPrintFontBold;
    s.raw = printers.raw;
    s.pdfFile = printers.pdfFile;
    return s;
}

bool TlgWindows::PrintTlg(const QString& text)
{
    // A print hook takes the text and the call counts as printed.
    if (m_print) {
        m_print(text);
        return true;
    }
    return workstation::PrintTlg(m_telegrams.Core().forms.ui, text, PrintSettings());
}

// Each call makes a new form and stores it in m_form; the callers delete it after the run. The
// headline mode comes from the list when it exists, else 0.
TTlgForm* TlgWindows::makeForm(QWidget* owner)
{
    const CoreServices& core = m_telegrams.Core();
    TlgEntryServices s{core.connections.Tlg(),
                       core.connections.Main(),
                       core.connections.PaymentTypes(),
                       core.settings.Settings(),
                       core.admin.active(),
                       core.journal,
                       core.forms.ui,
                       m_telegrams.Exchange(),
                       *m_payIn,
                       [this] { return m_telegrams.CurrentOperator(); },
                       [this](bool withTown) { m_telegrams.ReloadWorkplace(withTown); },
                       m_list ? m_list->InputHeadlineMode() : 0,
                       core.handoff,
                       m_telegrams.WorkplaceState(),
                       m_telegrams.ExchangeSettings().correctTimeTZ};
    TlgFormHooks hooks;
    hooks.printTlg = [this](const QString& text) { PrintTlg(text); };
    hooks.inputHeadlineMode = [this] { return m_list ? m_list->InputHeadlineMode() : 0; };
    hooks.setInputHeadlineMode = [this](int mode) {
        if (m_list)
            m_list->SetInputHeadlineMode(mode);
    };
    hooks.saveHeadlineStencils
        = [this](const QString& stencil, const QString& mStencil) { m_telegrams.SaveHeadlineStencils(stencil, mStencil); };
    hooks.dialogs = m_dialogs;
    m_form = new TTlgForm(core.forms, s, std::move(hooks), owner);
    // Closing must not free the form: the callers still read NewRow and Sent after the run and
    // then delete it themselves.
    m_form->setAttribute(Qt::WA_DeleteOnClose, false);
    // The payment dialog opens over this entry form.
    m_payIn->SetOwner(m_form);
    return m_form;
}

bool TlgWindows::runForm()
{
    if (m_runEntry)
        m_runEntry(*m_form);
    else if (m_dialogs)
        m_form->exec();
    // With neither runner nor dialogs the form keeps QDialog's initial result, 0 (Rejected), so
    // this gives false unless a runner accepted it.
    return m_form && m_form->result() == QDialog::Accepted;
}

void TlgWindows::OpenNewTlg(QWidget* owner)
{
    makeForm(owner)->OpenNewTlg();
    const bool ok = runForm();
    // Read before the delete, which turns m_form null.
    const bool newRow = m_form && m_form->Entry().NewRow();
    delete m_form.data();
    if (ok)
        RefreshTlgList(newRow ? 1 : 0);
}

namespace {

// The list's current row, every field by its upper-cased name.
StoredTlgRow currentRow(TAllTlgForm& list)
{
    // Each field is kept under its upper-cased name; of two columns whose names differ only by
    // case, the first is kept. An inactive or empty query gives no fields, and the callers then
    // see an empty row.
    QHash<QString, QString> fields;
    DbQuery& q = list.Query_tlg();
    if (q.active() && !q.isEmpty())
        for (int i = 0; i < q.fieldCount(); ++i)
            if (!fields.contains(q.fieldName(i).toUpper()))
                fields.insert(q.fieldName(i).toUpper(), q.value(i));
    return StoredTlgRow(std::move(fields));
}

} // namespace

void TlgWindows::OpenStored(QWidget* owner, TlgFormMode mode)
{
    TAllTlgForm& list = AllTlgForm();
    const StoredTlgRow row = currentRow(list);
    // Without a current row no form opens.
    if (row.Empty())
        return;
    makeForm(owner)->OpenStored(mode, row);
    const bool ok = runForm();
    delete m_form.data();
    // The list is read again, the current row kept.
    if (ok)
        list.ReopenKeepingRow();
}

void TlgWindows::AnnulTlg(QWidget* owner, int id)
{
    // An id of 0 is refused with a message, and no form opens.
    if (id == 0) {
        m_telegrams.Core().forms.ui.messageBox(kApplicationTitle,
                                               QStringLiteral("Неверно определено поле ID аннулируемой телеграммы"),
                                               platform::MsgIcon::None, platform::MsgOk);
        return;
    }
    TAllTlgForm& list = AllTlgForm();
    const StoredTlgRow row = currentRow(list);
    makeForm(owner)->OpenStored(TlgFormMode::Annul, row);
    runForm();
    // Only an annulment that went out marks the row, and only a row that was sent.
    const bool sent = m_form && m_form->Sent();
    delete m_form.data();
    if (!sent)
        return;
    DbQuery update(&m_telegrams.Core().connections.Tlg());
    // The annulment went out: a row left unmarked would let it be annulled again.
    if (DbExecSQL(&update, TlgRefundStatement(id), 0, 1) != 0)
        m_telegrams.Core().forms.ui.messageBox(
            kApplicationTitle,
            QStringLiteral("Аннулирование отправлено, но телеграмма не отмечена аннулированной:\n") + DbLastError(&update),
            platform::MsgIcon::Error, platform::MsgOk);
    list.RefreshTlgList();
}

void TlgWindows::ViewText(QWidget* owner, const QString& text)
{
    // Printing goes through this object's PrintTlg, so the print hook or the workplace settings
    // apply as for the other windows.
    TInputTlgViewForm view(
        m_telegrams.Core().forms, text, [this](const QString& printed) { return PrintTlg(printed); }, owner);
    if (m_runView)
        m_runView(view);
    else if (m_dialogs)
        view.exec();
}

} // namespace workstation
