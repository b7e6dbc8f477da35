/*
 * Keeps the workstation's administrator mode: the password in memory, taken plain or from the
 * workplace row's cipher letters, and the on/off flag that Switch toggles. Switching on needs the
 * prompt to accept the kept password. Each change shows a warning box and moves the statement
 * monitor with it. ChangePassword changes memory first and then runs the update through the
 * caller's query.
 */
#include "workstation/core/settings/adminmode.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/statementmonitor.h"
#include "workstation/core/settings/passwordcipher.h"

namespace workstation {

void AdminMode::setStoredPassword(const QString& cipherLetters)
{
    m_password = DecryptPassword(cipherLetters);
}

bool AdminMode::Switch(platform::UiService& ui, AdminPasswordPrompt& prompt, DbStatementMonitor* monitor)
{
    // Turning off asks for nothing and always counts as a change.
    if (m_active) {
        m_active = false;
        ui.messageBox(QString(), QStringLiteral("Режим администратора выключен"), platform::MsgIcon::Warning);
        if (monitor)
            monitor->setActive(false);
        return true;
    }
    // The prompt gets the kept password and does the compare itself; a cancel or a wrong entry
    // leaves the flag, the box and the monitor untouched.
    if (!prompt.enterPassword(m_password))
        return false;
    m_active = true;
    ui.messageBox(QString(), QStringLiteral("Режим администратора включен"), platform::MsgIcon::Warning);
    if (monitor)
        monitor->setActive(true);
    return true;
}

// For depart 12 and number 3 the statement ends with "where depart=12 and number=3".
QString AdminMode::passwordUpdateSql(const QString& newPassword, int depart, int number)
{
    // The cipher letters are 'a'..'p' only, so the text needs no escaping.
    return QStringLiteral("update workplace set admin_password='") + EncryptPassword(newPassword)
        + QStringLiteral("' where depart=") + QString::number(depart) + QStringLiteral(" and number=") + QString::number(number);
}

void AdminMode::ChangePassword(const QString& newPassword, DbQuery& workplaceQuery, int depart, int number)
{
    // Memory changes before the statement runs, so when execSql throws, the new password is
    // already the one accepted.
    m_password = newPassword;
    // The same query is reused for the update, so whatever it held open is closed first.
    workplaceQuery.close();
    workplaceQuery.setSql(passwordUpdateSql(newPassword, depart, number));
    workplaceQuery.execSql();
}

} // namespace workstation
