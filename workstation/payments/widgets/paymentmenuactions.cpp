/*
 * Runs the payments menu commands. With a payments list, Payments opens that list. Without one, it
 * reads the pay types and builds a service menu from their names and codes; an item chosen there
 * opens the payment window for that code. The payment globals, the field scripts and a shared
 * guarded pointer to the payment window live here, and each Services() result bundles them with
 * the core services.
 */
#include "workstation/payments/widgets/paymentmenuactions.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/ports/paymentcashport.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/servicemenu.h"
#include "workstation/payments/widgets/paymentslistservice.h"
#include "workstation/payments/widgets/tformpayin.h"
#include "workstation/payments/widgets/tinetstat.h"

#include <QCursor>
#include <QMenu>
#include <QWidget>

namespace workstation {

namespace {

// Groups become submenus, filled recursively; each leaf becomes an action that carries its tag,
// which is read back as the chosen code.
void addItems(QMenu& menu, const std::vector<std::shared_ptr<ServiceMenuItem>>& items)
{
    for (const auto& item : items) {
        if (item->isGroup()) {
            addItems(*menu.addMenu(item->caption), item->children);
            continue;
        }
        QAction* action = menu.addAction(item->caption);
        action->setData(item->tag);
    }
}

} // namespace

PaymentMenuActions::PaymentMenuActions(const CoreServices& core, std::shared_ptr<ReceiptSubsystem> receipts,
                                       std::shared_ptr<PaymentCashPort> cash, bool dialogs,
                                       std::shared_ptr<PaymentsListService> list, std::shared_ptr<PayFieldScripts> scripts)
    : m_core(core)
    , m_receipts(std::move(receipts))
    , m_cash(std::move(cash))
    , m_dialogs(dialogs)
    , m_list(std::move(list))
    , m_scripts(scripts ? std::move(scripts) : std::make_shared<PayFieldScripts>())
{
    m_globals.handoff = core.handoff;
    // The list gets its services from this object; the destructor unbinds them so the list does
    // not call back into this object once it is gone.
    if (m_list)
        m_list->Bind([this] { return Services(); });
}

PaymentMenuActions::~PaymentMenuActions()
{
    if (m_list)
        m_list->Bind({});
}

TFormPay_In* PaymentMenuActions::PayInWindow() const
{
    // The same guarded pointer goes into every Services() bundle; qobject_cast yields nullptr once
    // the object is gone or is not a payment window.
    return qobject_cast<TFormPay_In*>(m_payInWindow->data()); // as PayInWindowOf(Services())
}

PaymentEntryServices PaymentMenuActions::Services()
{
    // A new bundle on each call, with the connections, cash port and receipt parts looked up
    // again.
    return PaymentEntryServices{m_core.connections.Main(),
                                m_core.connections.PaymentTypes(),
                                m_core.settings,
                                m_core.modules,
                                m_core.journal,
                                &m_receipts->Logger(),
                                *m_cash,
                                m_receipts->Cash(),
                                m_receipts->Telegrams(),
                                m_receipts->PaymentsList(),
                                m_globals,
                                *m_scripts,
                                m_payInWindow,
                                *m_core.otherShift,
                                m_core.forms};
}

bool PaymentMenuActions::Payments(QWidget* mainWindow)
{
    if (m_list) {
        m_list->ShowList(mainWindow);
        return true;
    }
    DbQuery& payTypes = m_core.connections.PaymentTypes();
    try {
        // The pay types are opened only when not already active; a database error shows a message
        // and the command still counts as handled.
        if (!payTypes.active())
            payTypes.open();
    } catch (const DbError&) {
        m_core.forms.ui.messageBox(QStringLiteral("Ошибка"), QStringLiteral("Ошибка выборки списка типов платежей!!!"),
                                   platform::MsgIcon::Error, platform::MsgOk);
        return true;
    }
    std::vector<ServiceRow> rows;
    const int nameField = payTypes.fieldIndex(QStringLiteral("name"));
    const int codeField = payTypes.fieldIndex(QStringLiteral("code"));
    for (int row = 0; row < payTypes.recordCount(); ++row)
        rows.push_back({payTypes.valueAt(row, nameField), payTypes.valueAt(row, codeField).toInt()});
    // Without dialogs the rows are read but no menu is shown.
    if (!m_dialogs)
        return true;
    QMenu menu(mainWindow);
    menu.setObjectName(QStringLiteral("MService"));
    addItems(menu, BuildServiceMenu(rows));
    const QAction* chosen = menu.exec(QCursor::pos());
    // A dismissed menu returns null, and nothing opens.
    if (chosen)
        ServiceItemClick(mainWindow, chosen->data().toInt());
    return true;
}

void PaymentMenuActions::ServiceItemClick(QWidget* owner, int code)
{
    DbQuery& payTypes = m_core.connections.PaymentTypes();
    if (!payTypes.locate(QStringLiteral("code"), QString::number(code)))
        return;
    TFormPay_In* form = TFormPay_In::OpenPayIn(Services(), owner, 0, 0);
    // Without dialogs the window is closed at once instead of run, the same as a cancel.
    if (form && m_dialogs)
        form->exec();
    else if (form)
        form->close();
}

} // namespace workstation

namespace workstation {

bool PaymentMenuActions::InternetStatistics(QWidget* mainWindow)
{
    // The getter keeps its own copy of the cash port and reads the printer type only when it is
    // called.
    std::shared_ptr<PaymentCashPort> cash = m_cash;
    auto* form = new TInetStat({m_core.connections.Main(),
                                m_core.settings,
                                *m_core.reportText,
                                m_core.forms.ui,
                                [cash] { return cash->Oper().printerType; },
                                {}},
                               mainWindow);
    if (m_dialogs)
        form->exec();
    else
        form->close();
    return true;
}

} // namespace workstation
