// The payment window's fields as they are left, and their field scripts: a module
// program may fill the fields, the client's name and type, the amount and the count.
#include "workstation/payments/widgets/tformpayin.h"

#include "platform/decimalinput.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/modulescripts/widgets/controlvariables.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/payinprocess.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

namespace workstation {

// The current pay type's "code" field, read as an integer.
int TFormPay_In::payTypeCode() const
{
    return m_services.payTypes.value(QStringLiteral("code")).toInt();
}

// Journals the text only when the debug setting is non-zero.
void TFormPay_In::debugRecord(const QString& text)
{
    if (m_services.settings.Settings().debug != 0)
        m_services.journal.Record(kRecordMessage, text);
}

// Does nothing before the field bindings are loaded, or for a control with no bound script.
// Otherwise the fields go out as variables, the script runs, and its answers come back into the
// fields.
void TFormPay_In::RunFieldScript(QWidget* control)
{
    if (!control || !m_scriptBindings)
        return;
    const std::optional<int> number = FieldScriptFor(*m_scriptBindings, control->objectName());
    if (!number)
        return;
    PutScriptVars();
    // The script may wait for a module in a modal window; the window is looked at
    // again only if it is still there.
    const QPointer<TFormPay_In> self(this);
    m_services.scripts.Commands().RunScript(*number);
    if (self)
        GetScriptVars();
}

// Variables are cleared first, so nothing left by an earlier script reaches this one. Then the six
// fields are copied in, and ISSTART is set for the pay type's code. ISSTART is always journalled,
// not only in debug.
void TFormPay_In::PutScriptVars()
{
    ModuleCommandPort& scripts = m_services.scripts.Commands();
    scripts.ClearVariables();
    for (const QWidget* control :
         {static_cast<QWidget*>(m_phone), static_cast<QWidget*>(m_account), static_cast<QWidget*>(m_attribute),
          static_cast<QWidget*>(m_startDate), static_cast<QWidget*>(m_endDate), static_cast<QWidget*>(m_client)})
        ControlToVariable(control, scripts);
    const int code = payTypeCode();
    const QString isStart = IsStartFor(code);
    scripts.SetVariable(QStringLiteral("ISSTART"), isStart);
    m_services.journal.Record(
        kRecordMessage, QStringLiteral("PayCode: ") + QString::number(code) + QStringLiteral(" variables[ISSTART]=") + isStart);
}

// The six fields are refilled from the variables first. Then the client's name, the client type,
// and the price list's amount and count follow. `m_scriptsRan` marks that this payment now holds a
// script's answers.
void TFormPay_In::GetScriptVars()
{
    ModuleCommandPort& scripts = m_services.scripts.Commands();
    for (QWidget* control :
         {static_cast<QWidget*>(m_phone), static_cast<QWidget*>(m_account), static_cast<QWidget*>(m_attribute),
          static_cast<QWidget*>(m_startDate), static_cast<QWidget*>(m_endDate), static_cast<QWidget*>(m_client)})
        VariableToControl(control, scripts);
    debugRecord(QStringLiteral("Выполнили GetVariableBy(Client), устанавливаем тип клиента"));
    // NAME is copied even when the script left it empty.
    m_services.globals.clientName = scripts.Variable(QStringLiteral("NAME"));
    m_scriptsRan = true;

    const QString clientTypeName = scripts.Variable(QStringLiteral("CLIENT_TYPE_NAME"));
    // The type is set only when the client list is open and the script named a type.
    if (m_zClient.active() && !clientTypeName.isEmpty())
        setClientType(clientTypeName);
    else
        m_services.journal.Record(kRecordMessage, QStringLiteral("Не выполнили установку типа клиента"));

    // The module's answers set the price only when they are an amount and a
    // quantity; anything else leaves the price as it stands and is journalled.
    const int code = payTypeCode();
    const QString sum = scripts.Variable(QStringLiteral("SUM"));
    if (!sum.isEmpty() && m_priceList) {
        // ReadAmount yields kopecks, and these go to the price list under the pay type's code.
        const AmountReading amount = ReadAmount(sum);
        if (amount.ok())
            m_priceList->SetCount(code, amount.kopecks);
        else
            m_services.journal.Record(
                kRecordError, AmountProblemText(QStringLiteral("SUM «") + sum + QStringLiteral("» не принята"), amount.problem));
    }
    const QString count = scripts.Variable(QStringLiteral("COUNT"));
    if (!count.isEmpty() && m_priceList) {
        // The text is normalised as decimal input before parsing. Negatives are refused, while
        // zero is accepted.
        if (const auto quantity = Quantity::fromDecimalText(platform::decimalInputText(count));
            quantity && !quantity->isNegative())
            m_priceList->SetQuantity(code, *quantity);
        else
            m_services.journal.Record(kRecordError,
                                      QStringLiteral("COUNT «") + count + QStringLiteral("» не принято: не количество"));
    }
}

// The row the lookup returns is used directly as the combo's index. This needs the combo to list
// the query's rows in the same order. Without a match, the fallback type is chosen by its data
// when the combo has it. Otherwise the key is kept apart, and the selection is cleared.
void TFormPay_In::setClientType(const QString& name)
{
    QStringList names;
    const int nameField = m_zClient.fieldIndex(QStringLiteral("name"));
    for (int row = 0; row < m_zClient.recordCount(); ++row)
        names << m_zClient.valueAt(row, nameField);
    const ClientTypeLookup lookup = LookUpClientType(names, name);
    for (const QString& line : lookup.debugLines)
        debugRecord(line);
    if (lookup.row) {
        m_client->setCurrentIndex(*lookup.row);
    } else {
        debugRecord(QStringLiteral("Ищем в датасете тип клиента с id = 4"));
        const int index = m_client->findData(kFallbackClientType);
        if (index >= 0) {
            m_client->setCurrentIndex(index);
            debugRecord(QStringLiteral("Нашли id = 4 и установили Client на цифру 4"));
        } else {
            // No such row among the listed types: the key is 4 all the same.
            // The listed row stays current, as does what it set up.
            m_clientKeyWithoutRow = kFallbackClientType;
            // Blocking keeps ClientChanged from running for the cleared selection.
            const QSignalBlocker blocker(m_client);
            m_client->setCurrentIndex(-1);
            debugRecord(QStringLiteral("Не нашли id = 4 и установили Client на цифру 4"));
        }
    }
    debugRecord(QStringLiteral("Выполнили установку типа клиента"));
}

// Takes the combo's data when a row is current. With no current row it takes the key setClientType
// kept, or 0 when there is none. A chosen row always wins over a kept key.
int TFormPay_In::clientTypeId() const
{
    if (m_client->currentIndex() >= 0)
        return m_client->currentData().toInt();
    return m_clientKeyWithoutRow.value_or(0);
}

// Cash recomputes the change, then the OK state. Client, source and source number run their field
// script only in payment mode. Leaving the source also rechecks OK, since the source decides how
// cash is judged.
void TFormPay_In::leaveField(QObject* watched)
{
    if (watched == m_phone) {
        Phone_Exit();
    } else if (watched == m_account) {
        AccountExit();
    } else if (watched == m_attribute) {
        AttributeExit();
    } else if (watched == m_endDate) {
        End_DateExit();
    } else if (watched == m_edNal) {
        UpdateChange();
        CheckEnableOK();
    } else if (watched == m_client || watched == m_source || watched == m_sourceNumber) {
        if (m_mode == RefundMode::Payment)
            RunFieldScript(static_cast<QWidget*>(watched));
        if (watched == m_source)
            CheckEnableOK();
    }
}

} // namespace workstation
