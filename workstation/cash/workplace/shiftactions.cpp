/*
 * Carries out the cash menu's shift actions: opening a shift, printing the X and Z reports,
 * entering an encashment, choosing this workplace's register and switching cash use on or off.
 * ShiftActions reaches the UI, journal, window, settings and module sender through its copy of
 * CashContext. It reads the operator and the shift state from WorkplaceRecord and drives the shift
 * through CWorksmena. After an open or a close it redraws the shift state and calls the hooks'
 * ShiftChanged. The open, X and Z actions first check that the cash module is connected and return
 * CashModuleNotRunning if it is not. LoadCashlist and LogCashlist read the register list through
 * the query they are given.
 */
#include "workstation/cash/workplace/shiftactions.h"

#include "common/hubframe/modulepacket.h"
#include "platform/inifile.h"
#include "platform/uiservice.h"
#include "workstation/cash/encashment/encashmentdatabase.h"
#include "workstation/cash/register/cashregister.h"
#include "workstation/cash/shift/worksmena.h"
#include "workstation/cash/workplace/workplacerecord.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"

namespace workstation {

namespace {

// Filled through arg with the workplace's depart and number. Only rows with status 0 are listed,
// the same filter WorkplaceRecord uses to find an open shift of any of this workplace's registers.
const QString kCashlistSql = QStringLiteral(" SELECT * FROM winzelk.cashlist WHERE status=0 and WP_DEPART=%1 and WP_NUMBER=%2");
// Every register of any status; used only to write the list to the journal.
const QString kAllCashlistSql = QStringLiteral(" SELECT * FROM winzelk.cashlist ");
// Only payments taken with no register identified get the one chosen: a payment of
// another register belongs to that register's shift, and its MC-12 would lose it.
const QString kPaymentsCashSql = QStringLiteral("UPDATE winzelk.payments SET cash_id=%1 WHERE wp_depart=%2 and wp_number=%3 and "
                                                "cash_id=0 and oper_dt>=NOW() - INTERVAL 30 DAY");

} // namespace

QString CashlistRow::line() const
{
    // leftJustified pads to the width but does not cut, so a longer value pushes the following
    // columns right. For example, id 7 starts the line as "007 рег/н:".
    return QString::asprintf("%03d рег/н:", id) + registrationNumber.leftJustified(10) + QStringLiteral(" сер/н:")
        + factoryNumber.leftJustified(10) + QStringLiteral("  ") + name.leftJustified(30);
}

// Returns nothing only when the query fails. A workplace with no active registers gets an empty
// vector, not nothing.
std::optional<std::vector<CashlistRow>> LoadCashlist(DbQuery& query, int depart, int number, ILogger* logger)
{
    const QString sql = kCashlistSql.arg(depart).arg(number);
    if (DbExecSQL(&query, sql, 1, 1) != 0) {
        LogLine(logger, QStringLiteral("TfrmCashlist::FormActivate: Ошибка выполнения запроса:"));
        LogLine(logger, sql);
        return std::nullopt;
    }
    std::vector<CashlistRow> rows;
    for (query.first(); !query.eof(); query.next()) {
        const auto text = [&query](const char* field) { return DbGetString(&query, QString::fromLatin1(field)); };
        // The braces fill CashlistRow in the order its members are declared (id, factory,
        // registration, name), so reordering either side silently swaps the two numbers.
        rows.push_back(
            {DbGetInt(&query, QStringLiteral("id_cash")), text("factory_number"), text("registr_number"), text("name")});
    }
    return rows;
}

// The context is copied into this object. The record, shift, register, hooks and dialog are kept
// by reference and must outlive it.
ShiftActions::ShiftActions(const CashContext& context, WorkplaceRecord& record, CWorksmena& shift, ICash& cash,
                           CashMenuHooks& hooks, EncashmentEntryDialog& encashmentDialog)
    : CLogBase(context.logger)
    , m_context(context)
    , m_record(record)
    , m_shift(shift)
    , m_cash(cash)
    , m_hooks(hooks)
    , m_encashmentDialog(encashmentDialog)
{
}

bool ShiftActions::cashModuleConnected() const
{
    return m_context.sender.IsModuleConnected(common::hubmodule::kCash);
}

ShiftActions::Outcome ShiftActions::MOpenClick()
{
    if (!cashModuleConnected())
        return Outcome::CashModuleNotRunning;
    Log(QStringLiteral("TMainForm::MOpenClick"));
    const OperInfo& info = m_record.Info();
    // operDFormat comes from the workplace row formatted as '%d.%m.%Y', which matches this
    // pattern. Text that does not parse, such as an empty string, stops the opening here.
    const QDate date = QDate::fromString(info.operDFormat, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid()) {
        // No operator's shift day: a shift row without its date would be wrong.
        m_context.ui.messageBox(QStringLiteral("Ошибка"),
                                QStringLiteral("'") + info.operDFormat + QStringLiteral("' - неверная дата смены"),
                                platform::MsgIcon::Error, platform::MsgOk);
        return Outcome::Done;
    }
    ISmena& smena = m_shift.Smena();
    smena.OPER_ID = info.operId;
    smena.OPER = info.operName;
    smena.SMENA_DATE = date;
    {
        // The block lives only for SmenaOpen. The state redraw and ShiftChanged run after it has
        // been released.
        UserInputBlock block(m_context.window);
        m_shift.SmenaOpen();
    }
    m_record.ShowShiftState();
    m_hooks.ShiftChanged();
    return Outcome::Done;
}

ShiftActions::Outcome ShiftActions::MXReportClick()
{
    if (!cashModuleConnected())
        return Outcome::CashModuleNotRunning;
    // The counter reading goes first: its answer is its data, never a done, and the
    // register answers in order, so every done a printed receipt still had to send
    // has come before it. Sent after, such a done would end the X report as printed.
    const ElReport reading = runElReport(m_context);
    // The X report is sent with the workplace's cash admin password. The hook itself reports a
    // failed print to the operator.
    switch (m_hooks.SendXReport(m_record.Info().cashAdminPassword)) {
    case CashMenuHooks::XReport::NotInstalled:
        return Outcome::NotInstalled;
    case CashMenuHooks::XReport::NotPrinted:
        return Outcome::Done; // told already
    case CashMenuHooks::XReport::Printed:
        break;
    }
    // The tape holds the report; the operator sees the register's counter sum here.
    QString figures;
    // The sum is shown only when both the run and the register's code are zero; for example, a sum
    // of 1234.5 shows as "1234.50". The register's own text is added only when the run succeeded
    // but the code was not zero and some text came back.
    if (reading.run == 0 && reading.code == 0)
        figures = QStringLiteral("Сумма по счетчику кассы: ") + QString::number(reading.sum, 'f', 2);
    else
        figures = QStringLiteral("Сумму по счетчику касса не сообщила")
            + (reading.run == 0 && !reading.text.isEmpty() ? QStringLiteral(": ") + reading.text : QString());
    // The journal records the same figures that the operator's box shows.
    m_context.journal.Record(kRecordMessage, QStringLiteral("Х-отчет: ") + figures);
    m_context.ui.messageBox(QStringLiteral("Печать Х - отчета"), QStringLiteral("Х-отчет напечатан кассой.\n\n") + figures,
                            platform::MsgIcon::Information, platform::MsgOk);
    return Outcome::Done;
}

ShiftActions::Outcome ShiftActions::MZReportClick()
{
    if (!cashModuleConnected())
        return Outcome::CashModuleNotRunning;
    const auto closed = [this] {
        // Only an answer of 1 counts as open. Both "no open row" (0) and a failed query (-1) are
        // treated as closed, so no Z is sent when the check fails.
        if (m_record.CheckOpenSmena(m_shift.CashId(), m_shift.Depart(), m_shift.Number()) == 1)
            return false;
        // A second Z would print a second report and store the shift's money twice.
        m_context.ui.messageBox(QStringLiteral("Внимание!"), QStringLiteral("Смена закрыта: гашение не выполняется."),
                                platform::MsgIcon::None, platform::MsgOk);
        return true;
    };
    if (closed())
        return Outcome::Done;
    // No is the default button, so a stray Enter does not close the shift.
    if (m_context.ui.messageBox(QStringLiteral("Подтвердите"), QStringLiteral("Произвести гашение?"), platform::MsgIcon::Question,
                                platform::MsgYes | platform::MsgNo, platform::MsgNo)
        != platform::MsgYes)
        return Outcome::Done;
    // Looked at again: the late answer of a Z given up may have closed it while asked.
    if (closed())
        return Outcome::Done;
    {
        UserInputBlock block(m_context.window);
        m_shift.SmenaClose();
    }
    m_record.ShowShiftState();
    m_hooks.ShiftChanged();
    return Outcome::Done;
}

ShiftActions::Outcome ShiftActions::NEncashmentClick()
{
    // A failed check (-1) is refused in the same way as a closed shift. On success, CheckOpenSmena
    // has just copied the open shift's number into the record's info, and that number is passed to
    // the encashment below.
    if (m_record.CheckOpenSmena(m_shift.CashId(), m_shift.Depart(), m_shift.Number()) != 1) {
        m_context.ui.messageBox(QStringLiteral("Внимание!"), QStringLiteral("Смена закрыта. Откройте смену."),
                                platform::MsgIcon::None, platform::MsgOk);
        return Outcome::Done;
    }
    const OperInfo& info = m_record.Info();
    CEncashmentDatabase encashment(m_context.connection, m_shift.Depart(), m_shift.Number(), m_shift.CashId(), info.operId,
                                   info.operD, info.smenaNumber);
    encashment.EnterEncashment(m_context.ui, m_encashmentDialog);
    return Outcome::Done;
}

void ShiftActions::CashAccessClick(CashlistChooser& chooser)
{
    Log(QStringLiteral("MainForm: Пользователь выбрал Сервис-Определить ККМ"));
    Log(QStringLiteral("TMainForm::CashAccessClick"));
    Log(QStringLiteral("MainForm: Инициализация данных ККМ"));
    // Init decides m_ID. A nonzero value means a register is already identified, so nothing is
    // asked.
    m_cash.Init();
    if (m_cash.m_ID != 0)
        return;
    Log(QStringLiteral("MainForm: ККМ: касса не определена"));
    Log(QStringLiteral("MainForm: Логируем список ККМ"));
    LogCashlist();
    Log(QStringLiteral("MainForm: Диалоговое окно СПИСОК ККМ"));
    const WorkstationSettings& s = m_context.settings.Settings();
    // The chooser is given the workplace's depart and number, the same keys LoadCashlist filters
    // on.
    const auto chosen = chooser.Choose(s.workPlaceDepart, s.workPlaceNumber);
    if (!chosen)
        return; // nothing chosen: the payments keep the register they were taken on
    Log(QStringLiteral("MainForm: Пользователь выбрал кассу"));
    Log(chosen->line());
    // The id is kept for this run even if the payments update below fails; only the journal
    // records that failure.
    m_cash.m_ID = chosen->id;
    const QString sql = kPaymentsCashSql.arg(m_cash.m_ID).arg(s.workPlaceDepart).arg(s.workPlaceNumber);
    Log(QStringLiteral("CashAccessClick: Выполнение запроса:"));
    Log(sql);
    if (DbExecSQL(&m_record.WorkQuery(), sql, 0, 1) != 0)
        Log(QStringLiteral("CashAccessClick: Ошибка выполнения запроса"));
    else
        Log(QStringLiteral("CashAccessClick: Запрос успешно выполнен"));
}

ShiftActions::Outcome ShiftActions::RMConfigClick()
{
    using Answer = CashMenuHooks::DialogAnswer;
    // The dialog is given the inverse of the current useCash setting. UseCash turns cash use on,
    // and any other answer that is not a cancel turns it off.
    const Answer answer = m_hooks.RunWorkplaceDialog(!m_context.settings.Settings().useCash);
    if (answer == Answer::NotInstalled)
        return Outcome::NotInstalled;
    if (answer == Answer::Cancelled)
        return Outcome::Done;
    const bool useCash = answer == Answer::UseCash;
    platform::IniFile ini(m_context.settings.SettingsPath());
    // The in-memory setting changes before the file write, so a failed write still leaves the new
    // choice in effect until restart.
    m_context.settings.SetUseCash(useCash);
    // The choice holds for this run; unwritten, the next start goes back to the old one.
    if (const platform::Outcome written = ini.writeInteger(QStringLiteral("MAIN"), QStringLiteral("UseCash"), useCash ? 1 : 0);
        !written)
        m_context.ui.messageBox(QStringLiteral("Ошибка"),
                                written.text(QStringLiteral("Выбор кассы не сохранен в файл"), ini.fileName()),
                                platform::MsgIcon::Error, platform::MsgOk);
    // The phone prefix is reread and the cash menus are re-enabled whatever the write's outcome.
    m_record.ReadPhonePrefix();
    m_context.window.EnableCashMenus();
    return Outcome::Done;
}

void ShiftActions::LogCashlist()
{
    Log(QStringLiteral("LogCashlist: Вход"));
    DbQuery& query = m_record.WorkQuery();
    // This runs on the record's shared work query, so it replaces whatever result CheckOpenSmena
    // or the payments update left there.
    if (DbExecSQL(&query, kAllCashlistSql, 1, 1) != 0) {
        Log(QStringLiteral("LogCashlist: Ошибка при выборки списка ККМ"));
        return;
    }
    for (query.first(); !query.eof(); query.next()) {
        const auto text = [&query](const char* field) { return DbGetString(&query, QString::fromLatin1(field)); };
        // Every column, including the id and the status, is read as text, so each value is
        // journalled as stored.
        Log(QStringLiteral("cash_id='%1' factory_num='%2' registr_num='%3' name='%4' status='%5'")
                .arg(text("id_cash"), text("factory_number"), text("registr_number"), text("name"), text("status")));
    }
}

} // namespace workstation
