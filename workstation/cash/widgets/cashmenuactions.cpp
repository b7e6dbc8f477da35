/*
 * Routes the main menu's cash items to the cash subsystem's shift actions and to the cash windows.
 * Most items call one ShiftActions method and pass its Outcome through shown(), which tells the
 * operator when the cash module is not running and returns false only for NotInstalled, leaving
 * that case to the caller. Encashments keeps one encashment list through a QPointer and raises it
 * instead of making a second one. Reports runs the report window modally only when dialogs are on,
 * and ChooseCashRegister hands the subsystem either the list dialog or a chooser that always
 * returns no choice.
 */
#include "workstation/cash/widgets/cashmenuactions.h"

#include "workstation/cash/cashsubsystem.h"
#include "workstation/cash/widgets/tformencashments.h"
#include "workstation/cash/widgets/tfrmcashlist.h"
#include "workstation/cash/widgets/treport_f.h"
#include "workstation/core/forms/widgets/mdichild.h"
#include "workstation/core/forms/widgets/tmsgform.h"
#include "workstation/core/services/applicationtitle.h"

#include <QMdiArea>

namespace workstation {

namespace {

// The menu says what stopped the action; a missing part leaves it to the main
// window's "not installed".
bool shown(ShiftActions::Outcome outcome, FormServices& forms, bool dialogs)
{
    // Done and CashModuleNotRunning count as handled (true), and NotInstalled falls through to
    // false.
    switch (outcome) {
    case ShiftActions::Outcome::Done:
        return true;
    case ShiftActions::Outcome::CashModuleNotRunning:
        ShowMsg(forms, QStringLiteral("Модуль кассы не запущен"), kApplicationTitle, QString(), dialogs);
        return true;
    case ShiftActions::Outcome::NotInstalled:
        break;
    }
    return false;
}

} // namespace

CashMenuActions::CashMenuActions(std::shared_ptr<CashSubsystem> cash, DbConnection& connection, FormServices& forms, bool dialogs)
    : m_cash(std::move(cash))
    , m_connection(connection)
    , m_forms(forms)
    , m_dialogs(dialogs)
{
}

// "Открыть смену" opens the workplace dialog, where the operator is chosen and the
// shift opened.
bool CashMenuActions::OpenShift(QWidget*)
{
    // The same action as WorkplaceSettings.
    return shown(m_cash->Actions().RMConfigClick(), m_forms, m_dialogs);
}
bool CashMenuActions::XReport(QWidget*)
{
    return shown(m_cash->Actions().MXReportClick(), m_forms, m_dialogs);
}
bool CashMenuActions::CloseShift(QWidget*)
{
    return shown(m_cash->Actions().MZReportClick(), m_forms, m_dialogs);
}
bool CashMenuActions::Encashment(QWidget*)
{
    return shown(m_cash->Actions().NEncashmentClick(), m_forms, m_dialogs);
}
bool CashMenuActions::Encashments(QWidget* mainWindow)
{
    // The QPointer turns null once the window object is deleted, and then a new list is made.
    if (m_encashments) {
        RaiseMdiChild(*m_encashments);
        return true;
    }
    // Made without a parent. It goes into the main window's MDI area when one is found, otherwise
    // it is shown top-level.
    m_encashments = new TFormEncashments(m_forms, *m_cash, m_connection);
    if (QMdiArea* area = MdiAreaOf(mainWindow))
        ShowMdiChild(*area, *m_encashments);
    else
        m_encashments->show();
    return true;
}

bool CashMenuActions::WorkplaceSettings(QWidget*)
{
    return shown(m_cash->Actions().RMConfigClick(), m_forms, m_dialogs);
}

bool CashMenuActions::ChooseCashRegister(QWidget* mainWindow)
{
    struct NoChoice : CashlistChooser {
        // Returns no register for any arguments, as a cancelled choice would.
        std::optional<CashlistRow> Choose(int, int) override { return std::nullopt; }
    } noChoice;
    CashlistDialogChooser dialog(m_connection, mainWindow, &m_cash->Logger());
    // The cast gives both arms of ?: the same CashlistChooser& type.
    m_cash->Actions().CashAccessClick(m_dialogs ? static_cast<CashlistChooser&>(dialog) : noChoice);
    return true;
}

bool CashMenuActions::Reports(QWidget* mainWindow)
{
    // A stack object, so the window is destroyed when Reports returns.
    TReport_f window(m_forms, *m_cash, m_connection, mainWindow);
    // Without dialogs the window is made (its boxes logged) and closed at once.
    if (m_dialogs)
        window.exec();
    return true;
}

} // namespace workstation
