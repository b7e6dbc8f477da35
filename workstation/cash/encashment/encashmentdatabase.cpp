/*
 * Handles the encashment of one shift in the report_mc12 table. EnterEncashment first checks that
 * the shift still has a row without encashment amounts. Figures then gathers the opening remains,
 * the shift's revenue by vendor group and the revenue of the last completed row; the dialog runs
 * with them, and the typed amounts are written into that row. Read failures of the figures do not
 * stop the entry: they collect as texts in m_errors, which Figures clears at its start and
 * EnterEncashment shows as one warning. The register, workplace and shift numbers given to the
 * constructor fix every statement's row selection.
 */
#include "workstation/cash/encashment/encashmentdatabase.h"
#include "workstation/core/db/shiftpayments.h"

#include "platform/uiservice.h"
#include "workstation/cash/shift/shiftfigures.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/services/applicationtitle.h"

namespace workstation {

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка");
// Two vendor groups at most; a third row means the grouping went wrong.
constexpr int kVendorGroups = 2;

} // namespace

void EncashmentFigures::Recalculate()
{
    // Example: begin 100, revenue 40 and encash still 0, as Figures leaves it, give rest 140; an
    // encash of 30 recalculated gives 110.
    rest.agents = begin.agents + revenue.agents - encash.agents;
    rest.mrv = begin.mrv + revenue.mrv - encash.mrv;
}

CEncashmentDatabase::CEncashmentDatabase(DbConnection& connection, int depart, int number, int cashId, int operId,
                                         const QString& shiftDateKey, int shiftNumber)
    : m_connection(connection)
    , m_cashId(cashId)
    , m_operId(operId)
    , m_shiftDate(shiftDateKey)
    , m_depart(depart)
    , m_number(number)
    , m_shiftNumber(shiftNumber)
{
}

// Selects the rows of this register, workplace and shift whose two encashment columns are both
// null, the rows still owed an encashment. CheckEntered, GetOpeningRemains and the UPDATE in
// EnterEncashment use this same condition, so they all aim at the same row.
QString CEncashmentDatabase::shiftRowCondition() const
{
    return QString::asprintf("SELECT * FROM winzelk.report_mc12 WHERE cash_id=%d and depart=%d and number=%d and "
                             "smena_number=%d and encash_mrv is null and encash_agents is null ",
                             m_cashId, m_depart, m_number, m_shiftNumber);
}

int CEncashmentDatabase::CheckEntered(QString* error)
{
    DbQuery query(&m_connection);
    if (DbExecSQL(&query, shiftRowCondition(), 1, 0) != 0) {
        if (error)
            *error = DbLastError(&query);
        return -1;
    }
    // An empty result means no row awaits an encashment and is returned as 1, which
    // EnterEncashment takes as already entered.
    return query.isEmpty() ? 1 : 0;
}

int CEncashmentDatabase::GetOpeningRemains(double& own, double& agents)
{
    DbQuery query(&m_connection);
    if (DbExecSQL(&query, shiftRowCondition(), 1, 0) != 0) {
        m_errors << QStringLiteral("Ошибка при выборе начальных остатков");
        return 0;
    }
    // No pending row is not a failure: the outputs keep what the caller preset, zeros in Figures.
    if (query.isEmpty())
        return 1;
    // With more than one pending row, the last row fetched supplies the remains.
    query.last();
    own = DbGetFloat(&query, QStringLiteral("restbgn_mrv"));
    agents = DbGetFloat(&query, QStringLiteral("restbgn_agents"));
    return 1;
}

void CEncashmentDatabase::GetRevenue(const QString& shiftDateKey, double& own, double& agents)
{
    // The shift's own payments: one past midnight keeps its revenue, and a change of
    // the office's offset takes none away. (The day stays in the signature the
    // callers know; the shift number says which shift.)
    (void)shiftDateKey;
    // Sums cost plus the nnds part per vendor group, both divided by 100, over this shift's
    // payments of this workplace, operator and register with pay_source 1. The row carrying the
    // Mrv group constant goes to own, the other to agents.
    const QString sql
        = QStringLiteral("SELECT if(vendor.is_agent=0, 'Mrv', 'Agents') as vendor, sum(temp_payments.pay_cost)/100 as sum_cost, "
                         "sum(temp_payments.pay_nnds)/100 as sum_nds, "
                         "sum(temp_payments.pay_cost)/100 + sum(temp_payments.pay_nnds)/100 as sum_all "
                         "FROM payments as temp_payments left join paytypes on temp_payments.pay_code = paytypes.code "
                         "left join vendor on vendor.vendor_code = paytypes.vendor_code "
                         "WHERE ")
        + ShiftPaymentsSql(QStringLiteral("temp_payments"), m_cashId, m_depart, m_number, m_shiftNumber)
        + QString::asprintf(" and temp_payments.wp_depart = %d and temp_payments.wp_number = %d and "
                            "temp_payments.pay_code > 0 and temp_payments.pay_source_number >= 0 and "
                            "temp_payments.pay_source = 1 and temp_payments.oper_id = %d and temp_payments.cash_id = %d "
                            "group by vendor order by vendor",
                            m_depart, m_number, m_operId, m_cashId);
    DbQuery query(&m_connection);
    if (DbExecSQL(&query, sql, 1, 0) != 0) {
        m_errors << QStringLiteral("Ошибка при получении выручки за смену");
        return;
    }
    // A third group row leaves both outputs untouched rather than partly filled.
    if (query.recordCount() > kVendorGroups) {
        m_errors << QStringLiteral("Ошибка при получении выручки за смену.\nКоличество записей более двух");
        return;
    }
    for (query.first(); !query.eof(); query.next()) {
        const QString group = DbGetString(&query, QStringLiteral("vendor"));
        if (group == kVendorGroupMrv)
            own = DbGetFloat(&query, QStringLiteral("sum_all"));
        else if (group == kVendorGroupAgents)
            agents = DbGetFloat(&query, QStringLiteral("sum_all"));
    }
}

// The parameter order is agents before own, unlike the other getters; Figures passes the fields to
// match.
void CEncashmentDatabase::GetPreviousRevenue(double& agents, double& own)
{
    // Rows whose encashment and end remains are all filled are completed ones. Ordered by mc12_id,
    // the last row read is the most recent of them, and its revenue columns become the revenue
    // since the last encashment.
    const QString sql = QString::asprintf(
        "SELECT * FROM winzelk.report_mc12 WHERE cash_id=%d and depart=%d and number=%d and encash_mrv is not null and "
        "encash_agents is not null and restend_mrv is not null and restend_agents is not null ORDER BY mc12_id",
        m_cashId, m_depart, m_number);
    DbQuery query(&m_connection);
    if (DbExecSQL(&query, sql, 1, 0) != 0) {
        m_errors << QStringLiteral("Ошибка при выборки предыдущей наработки");
        return;
    }
    if (query.isEmpty())
        return;
    query.last();
    agents = DbGetFloat(&query, QStringLiteral("revenue_agents"));
    own = DbGetFloat(&query, QStringLiteral("revenue_mrv"));
}

EncashmentFigures CEncashmentDatabase::Figures()
{
    m_errors.clear();
    EncashmentFigures figures;
    figures.shiftDate = QDate::fromString(m_shiftDate, QStringLiteral("yyyyMMdd"));
    // Each read leaves its outputs at zero when it fails, and m_errors lists the failures in the
    // order the reads ran.
    GetOpeningRemains(figures.begin.mrv, figures.begin.agents);
    GetRevenue(m_shiftDate, figures.revenue.mrv, figures.revenue.agents);
    GetPreviousRevenue(figures.sinceLast.agents, figures.sinceLast.mrv);
    figures.Recalculate();
    return figures;
}

int CEncashmentDatabase::EnterEncashment(platform::UiService& ui, EncashmentEntryDialog& dialog)
{
    QString error;
    // -1 is a failed query, 1 means no pending row (already entered), 0 means a row awaits its
    // encashment.
    const int entered = CheckEntered(&error);
    if (entered == -1) {
        ui.messageBox(kErrorCaption, error, platform::MsgIcon::Error, platform::MsgOk);
        return 1;
    }
    if (entered != 0) {
        ui.messageBox(kApplicationTitle, QStringLiteral("Инкассация за эту смену уже вводилась"), platform::MsgIcon::Question,
                      platform::MsgOk);
        return 1;
    }
    const EncashmentFigures figures = Figures();
    // Read failures only warn: the dialog still opens, with zeros where a figure could not be
    // read.
    if (!m_errors.isEmpty())
        ui.messageBox(kErrorCaption, m_errors.join(QLatin1Char('\n')), platform::MsgIcon::Warning, platform::MsgOk);
    const std::optional<EncashmentPair> amounts = dialog.Run(figures);
    // A dialog closed without amounts still counts as done and returns 1, with nothing stored.
    if (!amounts)
        return 1;
    // Repeating the null-encashment condition of the check keeps this update from overwriting an
    // encashment entered between the check and now. %f writes the amounts with six decimals.
    const QString sql = QString::asprintf("UPDATE winzelk.report_mc12 SET encash_mrv=%f, encash_agents=%f WHERE cash_id=%d and "
                                          "depart=%d and number=%d and smena_number=%d and encash_mrv is null and "
                                          "encash_agents is null ",
                                          amounts->mrv, amounts->agents, m_cashId, m_depart, m_number, m_shiftNumber);
    DbQuery query(&m_connection);
    if (DbExecSQL(&query, sql, 0, 1) != 0) {
        ui.messageBox(kErrorCaption, QStringLiteral("Ошибка записи инкассации\n") + DbLastError(&query), platform::MsgIcon::Error,
                      platform::MsgOk);
        // -1 is the only result that reports a failed store; every other path returns 1.
        return -1;
    }
    return 1;
}

} // namespace workstation
