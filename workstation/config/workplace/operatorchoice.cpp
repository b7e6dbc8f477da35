/*
 * Runs the open-shift button of the workplace dialog as a series of checks and writes, each of
 * which can end the run early. The steps are: reject an empty choice, refuse while the register's
 * shift is open, store the operator, have the host reread it, then refresh the view and journal
 * the choice. With a register in use it then opens the shift. The Result value tells the dialog
 * whether to stay open, close, or finish with OK or Cancel.
 */
#include "workstation/config/workplace/operatorchoice.h"

#include "platform/uiservice.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/services/workjournal.h"

namespace workstation {

OperatorChoice::OperatorChoice(platform::UiService& ui, WorkplaceConfig& config, OperatorChoiceHost& host,
                               OperatorChoiceView& view)
    : m_ui(ui)
    , m_config(config)
    , m_host(host)
    , m_view(view)
{
}

OperatorChoice::Result OperatorChoice::Run(int operId, const WorkplaceSnapshot& read)
{
    m_host.Trace(QStringLiteral("TRMConfigForm::B_SmenaOpenClick"));
    // Zero and negative ids both count as "nothing chosen". The dialog stays open so another
    // choice can be made.
    if (operId <= 0) {
        // An empty choice would leave the shift without an operator.
        m_host.ShowMsg(QStringLiteral("Не выбран оператор"));
        return Result::Stays;
    }
    // Only 1 means the shift is open; -1 and 0 both go on.
    if (m_host.CheckOpenSmena() == 1) {
        const QString refused = QStringLiteral("Не возможно изменить оператора в открытой смене.");
        m_host.Trace(refused);
        m_host.ShowMsg(refused);
        return Result::Closed;
    }
    m_view.ShowWaiting();
    // If storing fails, the view keeps showing the waiting label and the dialog ends with Cancel.
    if (!m_config.StoreOperator(operId, read)) {
        m_config.Journal().Record(kRecordError, QStringLiteral("Ошибка смены оператора"));
        m_ui.messageBox(QStringLiteral("Ошибка"), QStringLiteral("Ошибка смены оператора!!!"), platform::MsgIcon::Error);
        return Result::Cancel;
    }
    if (!m_host.ReadOperInfo()) {
        m_ui.messageBox(QStringLiteral("Ошибка"), QStringLiteral("Ошибка при выборе оператора!!!"), platform::MsgIcon::Error);
        m_config.Journal().Record(kRecordError, QStringLiteral("Ошибка при выборе оператора"));
        // The view is refreshed from a new read, so the controls show what was actually stored
        // even though the reread failed.
        m_view.Show(m_config.Refresh());
        return Result::Cancel;
    }
    const WorkplaceSnapshot chosen = m_config.Refresh();
    m_view.Show(chosen);
    // With no workplace row, an empty row is used, and the journal line and message carry empty
    // fields.
    const WorkplaceRow row = chosen.workplace.value_or(WorkplaceRow{});
    m_config.Journal().Record(kRecordMessage,
                              QStringLiteral("Выбран оператор  ") + row.operName + QStringLiteral(" Инд. номер  ") + row.operCode
                                  + QStringLiteral(" Дата смены  ") + row.operD);
    // Cash is optional. An unconnected cash module is reported, yet the choice still ends with Ok.
    if (m_host.UseCash()) {
        if (m_host.CashModuleConnected())
            m_host.OpenShift();
        else
            m_host.ShowMsg(QStringLiteral("Модуль кассы не запущен"));
    }
    m_ui.messageBox(QString(),
                    QStringLiteral("Выбран оператор  ") + row.operName + QStringLiteral("\nИнд. номер  ") + row.operCode
                        + QStringLiteral("\nДата смены  ") + row.operD,
                    platform::MsgIcon::None);
    return Result::Ok;
}

} // namespace workstation
