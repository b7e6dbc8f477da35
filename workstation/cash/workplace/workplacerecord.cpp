/*
 * Keeps the workplace's operator record and shows whether its shift is open. ReadOperInfo fills
 * OperInfo from the workplace row joined with its operator, and also passes on the admin password,
 * the forms' font and two status-bar texts. When that read fails, SetOperInfoFallbacks puts in
 * fixed fallback values. Two queries share the same connection: m_operQuery serves the operator
 * and config reads, and m_workQuery serves the shift checks and is also lent to callers such as
 * ShiftActions. CheckOpenSmena answers 1, 0 or -1 and refreshes the shift number when the answer
 * is 1. ShowShiftState uses it to set the status text once, and after that only redisplays it.
 */
#include "workstation/cash/workplace/workplacerecord.h"
#include "workstation/core/db/officetime.h"

#include "platform/uiservice.h"
#include "workstation/cash/register/cashregister.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/forms/formservices.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/fallbackpasswords.h"
#include "workstation/core/settings/workstationsettings.h"

namespace workstation {

namespace {

// The shift's day is the office's day of its stored start; the start itself stays
// as stored, the key of the shift's rows.
const QString kOperInfoSql
    = QStringLiteral("select t1.oper_id,t2.oper_code, t2.name as oper_name, date_format(t1.oper_dt, '%Y%m%d%H%i%s') as oper_dt, "
                     "date_format(")
    + OfficeTimeSql(QStringLiteral("t1.oper_dt")) + QStringLiteral(", '%Y%m%d') as oper_d, date_format(")
    + OfficeTimeSql(QStringLiteral("t1.oper_dt"))
    + QStringLiteral(",'%d.%m.%Y') as oper_d_format, t2.name, "
                     "t1.cash_oper_password, t1.cash_oper_number, t1.cash_admin_password, t1.admin_password, t1.printer_type, "
                     "t1.printer_index, t2.cash_section as cash_section, t1.font_name as font_name, t1.font_size as font_size, "
                     "t1.smena_number as smena_number  from workplace as t1  left join operators as t2 on t1.oper_id = t2.id "
                     "where t1.depart = %1 and t1.number = %2");
// Only the first row of config is read.
const QString kPhonePrefixSql = QStringLiteral("SELECT mphone_prefix FROM config");
// A shift is open while its MC-12 row has neither closing rest filled in. The two %1/%2 pairs in
// the workplace variant below take the same depart and number twice.
const QString kOpenShiftSql = QStringLiteral("SELECT * FROM winzelk.report_mc12 WHERE cash_id=%1 and depart=%2 and "
                                             "number=%3 and restend_mrv is null and restend_agents is null");
// The same for any register this workplace may use, while none is identified.
const QString kOpenShiftOfWorkplaceSql = QStringLiteral(
    "SELECT * FROM winzelk.report_mc12 WHERE cash_id in (SELECT id_cash FROM winzelk.cashlist WHERE status=0 and "
    "WP_DEPART=%1 and WP_NUMBER=%2) and depart=%1 and number=%2 and restend_mrv is null and restend_agents is null");
// Shown in status slot 1 when the operator result has no oper_name column.
const QString kNoOperator = QStringLiteral("ОПЕРАТОР НЕ ВЫБРАН");
// The forms keep their own font colour: black, as the main window's.
constexpr quint32 kFormsFontColor = 0;

} // namespace

// Both queries run on the one connection. Every referenced service must outlive the record.
WorkplaceRecord::WorkplaceRecord(DbConnection& connection, const StartupSettings& settings, AdminMode& admin,
                                 MainWindowService& window, FormServices& forms, ShiftStatusText& status, ILogger* logger)
    : m_connection(connection)
    , m_settings(settings)
    , m_admin(admin)
    , m_window(window)
    , m_forms(forms)
    , m_status(status)
    , m_logger(logger)
    , m_operQuery(&connection)
    , m_workQuery(&connection)
{
}

void WorkplaceRecord::log(const QString& text) const
{
    LogLine(m_logger, text);
}

bool WorkplaceRecord::ReadPhonePrefix()
{
    // Returns false only when the query fails.
    if (DbExecSQL(&m_operQuery, kPhonePrefixSql, 1, 1) != 0)
        return false;
    m_operQuery.first();
    m_info.mphonePrefix = DbGetString(&m_operQuery, QStringLiteral("mphone_prefix"));
    return true;
}

bool WorkplaceRecord::ReadOperInfo()
{
    const WorkstationSettings& s = m_settings.Settings();
    // The workplace row is found by the depart and number from the startup settings.
    const QString sql = kOperInfoSql.arg(s.workPlaceDepart).arg(s.workPlaceNumber);
    // A workplace without its row has no operator either: that read failed too.
    if (DbExecSQL(&m_operQuery, sql, 1, 1) != 0 || m_operQuery.isEmpty()) {
        m_forms.ui.messageBox(QStringLiteral("Ошибка"), QStringLiteral("Ошибка выборки номера оператора!!!"),
                              platform::MsgIcon::Error, platform::MsgOk);
        // Passing false keeps AdminMode's current password; only the OperInfo fields are reset.
        SetOperInfoFallbacks(false);
        return false;
    }
    m_operQuery.first();
    const auto text = [this](const char* field) { return DbGetString(&m_operQuery, QString::fromLatin1(field)); };
    const auto number = [this](const char* field) { return DbGetInt(&m_operQuery, QString::fromLatin1(field)); };
    m_info.operId = number("oper_id");
    m_info.operDt = text("oper_dt");
    m_info.operD = text("oper_d");
    m_info.operDFormat = text("oper_d_format");
    m_info.operName = text("name");
    m_info.cashSection = number("cash_section");
    m_info.cashOperPassword = text("cash_oper_password");
    m_info.cashOperNumber = number("cash_oper_number");
    m_info.cashAdminPassword = text("cash_admin_password");
    // The stored admin password goes to AdminMode and is not kept in OperInfo.
    m_admin.setStoredPassword(text("admin_password"));
    m_info.printerType = number("printer_type");
    m_info.printerIndex = number("printer_index");
    m_info.smenaNumber = number("smena_number");
    m_forms.registry.setFormsFont(SharedFont{text("font_name"), number("font_size"), kFormsFontColor}, true);

    // Slot 1 gets the operator's name and slot 2 gets the shift day as dd.mm.yyyy, the same text
    // MOpenClick parses.
    m_window.SetStatusText(1, m_operQuery.fieldIndex(QStringLiteral("oper_name")) >= 0 ? text("oper_name") : kNoOperator);
    m_window.SetStatusText(2, m_info.operDFormat);
    return true;
}

// The printer type, printer index and phone prefix are not touched and keep whatever the last
// successful read set.
void WorkplaceRecord::SetOperInfoFallbacks(bool withAdminPassword)
{
    m_info.operId = 0;
    m_info.operDt = operfallback::kNoDate;
    m_info.operD = operfallback::kNoDate;
    m_info.operDFormat = operfallback::kNoDateForDisplay;
    m_info.operName = operfallback::kOperName;
    m_info.cashSection = 0;
    const FallbackPasswords passwords = fallbackPasswords();
    m_info.cashOperPassword = passwords.cashOper;
    m_info.cashOperNumber = operfallback::kCashOperNumber;
    m_info.cashAdminPassword = passwords.cashAdmin;
    m_info.smenaNumber = 0;
    if (withAdminPassword)
        m_admin.setPassword(passwords.admin);
}

OperatorOnDuty WorkplaceRecord::Operator() const
{
    // operDt and name are set only when they are non-empty, so otherwise OperatorOnDuty's own
    // defaults stay. shiftDay is copied even when it is empty.
    OperatorOnDuty op;
    op.id = m_info.operId;
    if (!m_info.operDt.isEmpty())
        op.operDt = m_info.operDt;
    op.shiftDay = m_info.operD;
    if (!m_info.operName.isEmpty())
        op.name = m_info.operName;
    op.printerType = m_info.printerType;
    op.printerIndex = m_info.printerIndex;
    return op;
}

int WorkplaceRecord::CheckOpenSmena(int cashId, int depart, int number)
{
    log(QStringLiteral("TMainForm::CheckOpenSmena"));
    // Returns -1 when the query fails, 0 when there is no open row, and 1 when a shift is open.
    if (DbExecSQL(&m_workQuery, kOpenShiftSql.arg(cashId).arg(depart).arg(number), 1, 1) != 0) {
        log(QStringLiteral("CheckOpenSmena: Ошибка выполнения запроса"));
        return -1;
    }
    if (m_workQuery.isEmpty())
        return 0;
    m_workQuery.first();
    // The open row's shift number overwrites the workplace's smena_number that ReadOperInfo took,
    // so later callers see the open shift's number.
    m_info.smenaNumber = DbGetInt(&m_workQuery, QStringLiteral("smena_number"));
    return 1;
}

bool WorkplaceRecord::ShiftShownClosed() const
{
    return m_status.Text() == shiftstatus::kClosed;
}

void WorkplaceRecord::ShowShiftState()
{
    // With cash use off, the status text is neither computed nor shown.
    if (!m_settings.Settings().useCash)
        return;
    // The state is worked out only while the status text is empty. Once Set has filled it, later
    // calls only Show the stored text, and a new check needs the text cleared first.
    if (m_status.Text().isEmpty()) {
        bool open = false;
        if (m_shiftKey && m_shiftKey->CashId() != 0) {
            // A failed query (-1) is shown as closed, the same as no open row.
            open = CheckOpenSmena(m_shiftKey->CashId(), m_shiftKey->Depart(), m_shiftKey->Number()) == 1;
        } else {
            // The register was not reached (its module did not come up): the
            // workplace's shift as the database holds it, not a closed one.
            const WorkstationSettings& workplace = m_settings.Settings();
            // A failed query or an empty result is shown as closed.
            open = DbExecSQL(&m_workQuery, kOpenShiftOfWorkplaceSql.arg(workplace.workPlaceDepart).arg(workplace.workPlaceNumber),
                             1, 1)
                    == 0
                && !m_workQuery.isEmpty();
        }
        m_status.Set(open ? shiftstatus::kOpen : shiftstatus::kClosed);
        return;
    }
    m_status.Show();
}

} // namespace workstation
