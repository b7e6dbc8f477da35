#include "platform/journaltext.h"
#include "platform/termination.h"
#include "platform/widgets/programwindows.h"
#include "platform/widgets/qtuiservice.h"
#include "platform/widgets/sessionend.h"
#include "workstation/cash/cashsubsystem.h"
#include "workstation/cash/report/mc12databasesaver.h"
#include "workstation/cash/widgets/cashmenuactions.h"
#include "workstation/cash/widgets/tbeginrest.h"
#include "workstation/cash/widgets/tencashment.h"
#include "workstation/config/paytypes/widgets/paytypemenuactions.h"
#include "workstation/config/workplace/widgets/workplacedialoghooks.h"
#include "workstation/core/db/statementwait.h"
#include "workstation/core/db/widgets/dbwaitdialog.h"
#include "workstation/core/db/widgets/sqlwaitcursor.h"
#include "workstation/core/forms/abouttexts.h"
#include "workstation/core/forms/formservices.h"
#include "workstation/core/forms/widgets/taboutbox.h"
#include "workstation/core/forms/widgets/tmsgform.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/mainform/widgets/tmainform.h"
#include "workstation/core/modulescripts/modulescripts.h"
#include "workstation/core/modulescripts/widgets/modulemenuactions.h"
#include "workstation/core/modulescripts/widgets/taccessprogressform.h"
#include "workstation/core/modulescripts/widgets/tfrmfullinfo.h"
#include "workstation/core/ports/compositemenuactions.h"
#include "workstation/core/settings/onlyoneprogram.h"
#include "workstation/core/settings/widgets/adminpasswordforms.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/maintenance/widgets/maintenancemenuactions.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/widgets/cashprogressdialog.h"
#include "workstation/payments/widgets/formpayinseam.h"
#include "workstation/payments/widgets/paymentmenuactions.h"
#include "workstation/payments/widgets/paymentslistservice.h"
#include "workstation/telegrams/services/telegramservices.h"
#include "workstation/telegrams/widgets/tlgwindows.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace workstation;

namespace {

// The loop of app.exec(): a session's end runs there, never under a nested one.
constexpr int kMainLoopLevel = 1;

// An exception that escapes a window's handler is shown and the program goes on,
// as it did under the old application object; left alone it would end the program.
class WorkstationApplication : public QApplication {
public:
    WorkstationApplication(int& argc, char** argv, platform::UiService& ui)
        : QApplication(argc, argv)
        , m_ui(ui)
    {
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            showException(m_ui, QString::fromUtf8(e.what()));
        } catch (...) {
            showException(m_ui, QString());
        }
        return false;
    }

    static void showException(platform::UiService& ui, const QString& text)
    {
        ui.messageBox(kApplicationTitle, text, platform::MsgIcon::Error);
    }

private:
    platform::UiService& m_ui;
};

// The about box leaves the program version in the work journal as a trace.
class JournalVersionTrace : public IVersionTrace {
public:
    explicit JournalVersionTrace(WorkJournal& journal)
        : m_journal(journal)
    {
    }
    void Trace(const QString& text) override { m_journal.Trace(text); }

private:
    WorkJournal& m_journal;
};

// The receipts' waits count down where the shift's do, in the cash subsystem's
// status text; but the cash subsystem needs the receipts. So the status text is
// looked up when a wait counts, without keeping the cash alive.
class CountdownOfCashStatus final : public WaitCountdown {
public:
    void Bind(const std::shared_ptr<CashSubsystem>& cash) { m_cash = cash; }
    void Left(const QString& what, int seconds) override
    {
        if (const auto cash = m_cash.lock())
            cash->Status().Left(what, seconds);
    }
    void Over() override
    {
        if (const auto cash = m_cash.lock())
            cash->Status().Over();
    }

private:
    std::weak_ptr<CashSubsystem> m_cash;
};

// The telegram services record the operator on duty, which the cash subsystem's
// record holds; but the cash subsystem needs the receipts, which need the telegram
// services. So the operator is looked up when asked, without keeping the cash alive.
class OperatorOfCashRecord final : public WorkplacePort {
public:
    void Bind(const std::shared_ptr<WorkplacePort>& record) { m_record = record; }
    OperatorOnDuty Operator() const override
    {
        const auto record = m_record.lock();
        return record ? record->Operator() : OperatorOnDuty{};
    }

private:
    std::weak_ptr<WorkplacePort> m_record;
};

// The script runner and the windows it shows, kept alive together.
struct ModuleScriptsWithWindows {
    ModuleScriptsWithWindows(const CoreServices& core, std::shared_ptr<PaymentListPort> paymentList, bool dialogs)
        : windows(kApplicationTitle, core.forms, dialogs)
        , card(std::make_shared<SubscriberCardWindow>(core.forms.ui, cardSources(core.settings, paymentList)))
        , scripts(ModuleScripts::Services{core.modules, core.journal, core.settings, windows, std::move(paymentList), card})
    {
    }
    static TfrmFullInfo::Sources cardSources(const StartupSettings& settings, std::weak_ptr<PaymentListPort> list)
    {
        // The vendor of the payments list's last barcode reading.
        return {[list] {
                    const auto port = list.lock();
                    return port ? port->BarcodeVendor() : 0;
                },
                [&settings] { return settings.Settings().payTypeReplace; }};
    }
    AccessProgressWidgets windows;
    // Made when first needed (an answer 553, a barcode) and kept; each answer fills it again.
    std::shared_ptr<SubscriberCardWindow> card;
    ModuleScripts scripts;
};

// Every subsystem built so far, each given the core's services it needs. What is
// left out here gets its port's null object. Without dialogs no window may wait
// for an answer: modal windows and the cash dialogs count as cancelled.
WorkstationPorts buildSubsystems(const CoreServices& core, bool dialogs, const std::shared_ptr<EndBoundedWait>& statementWait)
{
    WorkstationPorts ports;

    auto sqlWaitCursor = std::make_shared<OverrideSqlWaitCursor>();
    core.connections.Main().setWaitCursor(sqlWaitCursor);
    core.connections.Tlg().setWaitCursor(sqlWaitCursor);
    // A server that stops answering shows what is waited for, and after a while
    // lets the operator give the statement up; at the end nothing waits for it.
    core.connections.Main().setStatementWait(statementWait);
    core.connections.Tlg().setStatementWait(statementWait);
    auto operatorOnDuty = std::make_shared<OperatorOfCashRecord>();
    auto telegrams = std::make_shared<TelegramServices>(core, operatorOnDuty);
    ports.telegrams = telegrams;
    auto paymentsList = std::make_shared<PaymentsListService>(dialogs);
    ports.paymentList = paymentsList;
    // A script's wait opens the payments list when it closes; the payment window
    // runs the scripts bound to its fields.
    auto moduleScripts = std::make_shared<ModuleScriptsWithWindows>(core, ports.paymentList, dialogs);
    ports.moduleCommands = std::shared_ptr<ModuleCommandPort>(moduleScripts, &moduleScripts->scripts);
    // A barcode reading runs the card script and pays from the card.
    paymentsList->BindBarcode({ports.moduleCommands, moduleScripts->card});
    auto receiptCountdown = std::make_shared<CountdownOfCashStatus>();
    auto receipts = std::make_shared<ReceiptSubsystem>(core, ports.telegrams, std::make_unique<CashProgressDialog>(core.forms.ui),
                                                       paymentsList.get(), receiptCountdown);
    CashHooks cashHooks;
    if (dialogs) {
        cashHooks.beginRemains = std::make_unique<BeginRestDialogPrompt>(nullptr);
        cashHooks.encashmentDialog = std::make_unique<EncashmentDialogPrompt>(nullptr);
    }
    cashHooks.closeResults = std::make_unique<Mc12ShiftResults>(core.forms.ui, core.journal);
    auto menuHooks
        = std::make_unique<WorkplaceDialogHooks>(core, ReceiptSubsystem::XReportHooks(receipts, core.settings), dialogs);
    WorkplaceDialogHooks& workplaceDialog = *menuHooks;
    cashHooks.menu = std::move(menuHooks);
    auto cash = std::make_shared<CashSubsystem>(core, std::move(cashHooks));
    workplaceDialog.Bind(cash);
    receiptCountdown->Bind(cash);
    ports.cashStartup = std::shared_ptr<CashStartupPort>(cash, &cash->Startup());
    ports.cashHub = ReceiptSubsystem::HubOver(receipts, std::shared_ptr<CashHubPort>(cash, &cash->Exchange()));
    ports.workplace = std::shared_ptr<WorkplacePort>(cash, &cash->Record());
    operatorOnDuty->Bind(ports.workplace);
    // Each subsystem fills the menu operations it owns; the composite asks them in turn.
    auto payments = std::make_shared<PaymentMenuActions>(core, receipts, cash, dialogs, paymentsList,
                                                         std::make_shared<ModuleFieldScripts>(ports.moduleCommands));
    std::vector<std::shared_ptr<MenuActionsPort>> menuParts{
        std::make_shared<CashMenuActions>(cash, core.connections.Main(), core.forms, dialogs),
        std::make_shared<MaintenanceMenuActions>(core, QCoreApplication::applicationDirPath(), dialogs),
        payments,
        std::make_shared<ModuleMenuActions>(core.modules, core.window, core.connections, core.admin, core.forms, dialogs),
        std::make_shared<PaytypeMenuActions>(core, dialogs),
    };
    // The telegram windows pay through the payment window, so they come last. They
    // hold the payments weakly: the payments reach the telegrams through the receipts.
    telegrams->BindWindows(std::make_shared<TlgWindows>(
        *telegrams,
        std::make_shared<FormPayInSeam>([weakPayments = std::weak_ptr(payments)] { return weakPayments.lock()->Services(); }),
        dialogs));
    ports.menu = std::make_shared<CompositeMenuActions>(std::move(menuParts));
    return ports;
}

int run(QApplication& app, FormServices& forms)
{
    // Under UI_LOG nothing waits for an answer and messages go to the log.
    const bool dialogs = qEnvironmentVariableIsEmpty("UI_LOG");
    // Closing the main window ends the program even with message windows open.
    app.setQuitOnLastWindowClosed(false);

    // Every statement's wait, the journal's too: from a signal or the main loop's
    // end on, a hung server keeps no statement waiting.
    const std::shared_ptr<EndBoundedWait> statementWait
        = dialogs ? std::make_shared<DbWaitDialogOnDemand>() : std::make_shared<EndBoundedWait>();
    // A start given up for a signal is an end asked for, not a failed start.
    bool endAsked = false;
    // Made before the window: its modules run while it is still being set up.
    platform::TerminationRequests endRequests;
    endRequests.meanwhile([statementWait, &endAsked] {
        endAsked = true;
        statementWait->BeginEnd();
        platform::closeQuestionsFromNowOn();
    });
    TMainForm mainForm(
        forms, [dialogs, statementWait](const CoreServices& core) { return buildSubsystems(core, dialogs, statementWait); },
        QCoreApplication::applicationDirPath(), QDir::currentPath(), dialogs, std::make_shared<platform::SystemClock>());
    mainForm.FormCreate();
    JournalVersionTrace versionTrace(mainForm.Core().Services().journal);
    auto* changeForm = new TAdminPasswordChangeForm(&mainForm);
    auto* enterForm = new TAdminPasswordEnterForm(&mainForm);
    mainForm.SetAdminForms(enterForm, changeForm);
    mainForm.SetAboutBox(new TAboutBox(&mainForm, &versionTrace));

    mainForm.show();
    // SIGTERM, SIGINT or SIGHUP: the window closes as when the operator closes it, but
    // only once what is open has returned: a box or dialog is closed unanswered (as
    // its Escape key does) and a statement waiting for its server is given up, so
    // nothing is closed under the code that waits for it.
    endRequests.ready([&mainForm, statementWait, &endAsked] {
        endAsked = true;
        statementWait->BeginEnd();
        platform::endSessionInMainLoop(
            kMainLoopLevel, [&mainForm] { mainForm.close(); },
            [&mainForm] {
                mainForm.Core().Services().journal.Record(
                    kRecordError, QStringLiteral("Программа остановлена, не дождавшись окна, занятого работой"));
                std::fflush(nullptr);
                std::_Exit(0);
            });
    });
    app.exec();
    return mainForm.StartEnded() && !endAsked ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's messages keep what they quote on their own line, wherever they are raised.
    platform::installJournalMessageHandler();
    // Before anything else runs: a second copy ends here, silently.
    const TOnlyOneProgram onlyOneProgram;
    // The one UI service of the program, handed down with the windows' services.
    platform::ProgramUi ui(platform::makeProgramUiService());
    // Every window registers here and may still be gone last, after the application.
    FormServices forms(ui);
    WorkstationApplication app(argc, argv, ui);
    if (const QString failure = onlyOneProgram.failure(); !failure.isEmpty()) {
        ui.messageBox(kApplicationTitle, failure, platform::MsgIcon::Error);
        return EXIT_FAILURE;
    }
    // Russian dates and names whatever the user's locale; numbers are still written
    // and read with '.', by Qt and by the C library's printf and strtod alike.
    const platform::GuiProgram program(kApplicationTitle);
    try {
        return run(app, forms);
    } catch (const std::exception& e) {
        WorkstationApplication::showException(ui, QString::fromUtf8(e.what()));
    } catch (...) {
        WorkstationApplication::showException(ui, QString());
    }
    return EXIT_FAILURE;
}
