/*
 * Builds and edits the list of shift rows in report_mc12 for one register and workplace. Update
 * first sums the selected shift's payments twice through vendorTotals, once for revenue and once
 * for refunds. It then runs the list query on m_list, substituting those sums into every row whose
 * end remains are both null, that is every open shift. CurrentValues and CurrentMc12Id read
 * whichever row m_list stands on, so they mean something only after a successful Update. IsOpen,
 * StoreEdit and ClearEncashment each work on one row by mc12_id through their own query and show a
 * box on failure.
 */
#include "workstation/cash/encashment/encashmentlist.h"
#include "workstation/core/db/shiftpayments.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"

namespace workstation {

namespace {

const QString kListErrorCaption = QStringLiteral("Ошибка");
constexpr int kListVendorGroups = 2;

void listErrorBox(platform::UiService& ui, const QString& text)
{
    ui.messageBox(kListErrorCaption, text, platform::MsgIcon::Error, platform::MsgOk);
}

// Builds one grouped query over the shift's payments: totalColumns is the select list after the
// vendor label, and extraCondition is appended before the grouping. Whether extraCondition is
// empty changes only spaces in the text, not the condition. Unlike GetRevenue, it takes pay_source
// values below 3, filters on smena_number and does not filter on the operator.
QString vendorTotals(const QString& totalColumns, const QString& extraCondition, const EncashmentSelection& s)
{
    return QStringLiteral("SELECT if (vendor.is_agent")
        + (extraCondition.isEmpty() ? QStringLiteral("=0") : QStringLiteral(" = 0"))
        + QStringLiteral(", 'Mrv', 'Agents') as vendor, ") + totalColumns
        + QStringLiteral(" FROM payments as temp_payments left join paytypes on temp_payments.pay_code = paytypes.code left "
                         "join vendor on vendor.vendor_code = paytypes.vendor_code WHERE          "
                         "(")
        + ShiftPaymentsSql(QStringLiteral("temp_payments"), s.cashId, s.depart, s.number, s.shiftNumber)
        + QString::asprintf(")       and (temp_payments.wp_depart = %d)        and (temp_payments.wp_number = %d)        "
                            "and (temp_payments.pay_code > 0)          and (pay_source_number>=0)         and (pay_source < "
                            "3%s)        and (temp_payments.smena_number = %d)",
                            s.depart, s.number, extraCondition.isEmpty() ? "" : " ", s.shiftNumber)
        + extraCondition + QStringLiteral(" group by vendor order by vendor ");
}

// Row Mrv into the own figure, row Agents into the agents'.
void readGroups(DbQuery& query, EncashmentPair& pair)
{
    // A group missing from the result leaves its field as the caller set it, zero for a fresh
    // pair; labels other than Mrv and Agents are ignored.
    for (query.first(); !query.eof(); query.next()) {
        const QString group = DbGetString(&query, QStringLiteral("vendor"));
        if (group == QLatin1String("Mrv"))
            pair.mrv = DbGetFloat(&query, QStringLiteral("summa"));
        else if (group == QLatin1String("Agents"))
            pair.agents = DbGetFloat(&query, QStringLiteral("summa"));
    }
}

} // namespace

void EncashmentRowValues::Recalculate()
{
    // Example: remains 100, revenue 40 and encashment 30 give 110 at the end.
    restEnd.mrv = restBegin.mrv + revenue.mrv - encash.mrv;
    restEnd.agents = restBegin.agents + revenue.agents - encash.agents;
}

EncashmentList::EncashmentList(platform::UiService& ui, DbConnection& connection)
    : m_ui(ui)
    , m_connection(connection)
    , m_list(&connection)
{
}

bool EncashmentList::Update(const EncashmentSelection& s)
{
    // Both pairs start at zero, so a group without payments shows 0 in the open rows.
    EncashmentPair revenue;
    EncashmentPair refunds;
    DbQuery query(&m_connection);
    const QString revenueSql = vendorTotals(
        QStringLiteral("sum(temp_payments.pay_cost /100 ) as summa_cost, sum(temp_payments.pay_nnds /100 ) as summa_nnds, "
                       "sum(temp_payments.pay_nnds /100 )+sum(temp_payments.pay_cost /100 ) as summa"),
        QString(), s);
    if (DbExecSQL(&query, revenueSql, 1, 0) != 0) {
        listErrorBox(m_ui, QStringLiteral("Ошибка '%1' при выполнении запроса:\n%2").arg(DbLastError(&query), revenueSql));
        return false;
    }
    // The check runs before anything is read, so a result with more than two groups aborts the
    // update while m_list still holds the previous list.
    if (query.recordCount() > kListVendorGroups) {
        listErrorBox(m_ui, QStringLiteral("Ошибка 'Более двух записей' при выполнении запроса:\n%1").arg(revenueSql));
        return false;
    }
    readGroups(query, revenue);
    // pay_refund > 0 narrows the same selection to refunds; abs makes their sum positive whatever
    // sign the stored amounts carry.
    const QString refundSql
        = vendorTotals(QStringLiteral("abs(sum(temp_payments.pay_nnds /100 )+sum(temp_payments.pay_cost /100 )) as summa"),
                       QStringLiteral("        and pay_refund > 0"), s);
    if (DbExecSQL(&query, refundSql, 1, 0) != 0) {
        listErrorBox(m_ui, QStringLiteral("Ошибка '%1' при выполнении запроса:\n%2").arg(DbLastError(&query), refundSql));
        return false;
    }
    readGroups(query, refunds);

    // Rows of a shift still open show the figures just made for the selected shift.
    const QString listSql = QString::asprintf(
        "       SELECT             smena_date,        smena_number,       restbgn_mrv,        restbgn_agents,        case "
        "when restend_mrv is NULL and restend_agents is NULL then %f else revenue_mrv end as revenue_mrv,           case when "
        "restend_mrv is NULL and restend_agents is NULL then %f else revenue_agents end as revenue_agents,           "
        "encash_mrv,        encash_agents,        case when restend_mrv is NULL and restend_agents is NULL then %f else "
        "refund_mrv end as refund_mrv,           case when restend_mrv is NULL and restend_agents is NULL then %f else "
        "refund_agents end as refund_agents,           case when restend_mrv is NULL and restend_agents is NULL then "
        "restbgn_mrv+%f-(if (encash_mrv is NULL,0,encash_mrv)) else restend_mrv end as restend_mrv,           case when "
        "restend_mrv is NULL and restend_agents is NULL then restbgn_agents+%f-(if (encash_agents is "
        "NULL,0,encash_agents)) else restend_agents end as restend_agents,           oper_name,        mc12_id,        "
        "cash_id,        mc12_number        FROM winzelk.report_mc12        WHERE         cash_id=%d       AND    depart=%d "
        "AND    number=%d ORDER BY smena_date DESC, smena_number DESC",
        revenue.mrv, revenue.agents, refunds.mrv, refunds.agents, revenue.mrv, revenue.agents, s.cashId, s.depart, s.number);
    // For open rows (both end remains null) the list takes the fresh revenue and refunds, and an
    // end remains of restbgn plus revenue minus encashment, with a null encashment counting as 0.
    // Example: restbgn_mrv 100, revenue 40 and no encashment give 140. Closed rows keep their
    // stored columns, newest shift first. The query runs on m_list, the one CurrentValues reads.
    if (DbExecSQL(&m_list, listSql, 1, 0) != 0) {
        listErrorBox(m_ui, QStringLiteral("Ошибка выборки инкассации!!!"));
        return false;
    }
    return true;
}

EncashmentRowValues EncashmentList::CurrentValues() const
{
    // Reads the row m_list stands on by the aliases of Update's list query, so renaming an alias
    // there must be matched here.
    auto f = [this](const char* field) { return DbGetFloat(&m_list, QString::fromLatin1(field)); };
    EncashmentRowValues v;
    v.restBegin = {f("restbgn_mrv"), f("restbgn_agents")};
    v.revenue = {f("revenue_mrv"), f("revenue_agents")};
    v.encash = {f("encash_mrv"), f("encash_agents")};
    v.restEnd = {f("restend_mrv"), f("restend_agents")};
    v.refund = {f("refund_mrv"), f("refund_agents")};
    // Only the first ten characters, the yyyy-MM-dd part, are parsed, so any time part after the
    // date is dropped.
    v.shiftDate = QDate::fromString(DbGetString(&m_list, QStringLiteral("smena_date")).left(10), Qt::ISODate);
    v.shiftNumber = DbGetInt(&m_list, QStringLiteral("smena_number"));
    return v;
}

int EncashmentList::CurrentMc12Id() const
{
    return DbGetInt(&m_list, QStringLiteral("mc12_id"));
}

int EncashmentList::IsOpen(int mc12Id)
{
    DbQuery query(&m_connection);
    const QString sql = QString::asprintf(
        "SELECT * FROM winzelk.report_mc12 WHERE mc12_id=%d and restend_mrv is null and restend_agents is null", mc12Id);
    if (DbExecSQL(&query, sql, 1, 0) != 0) {
        listErrorBox(m_ui, QStringLiteral("Ошибка выборки!!!"));
        return -1;
    }
    // Open means both end remains are null, the same test Update uses for its substituted rows. An
    // unknown mc12_id also gives 0.
    return query.isEmpty() ? 0 : 1;
}

bool EncashmentList::StoreEdit(int mc12Id, int cashId, const EncashmentRowValues& v, bool closed)
{
    // The day is written as yyyyMMdd text.
    const QByteArray day = v.shiftDate.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    QString sql;
    // A closed shift stores every amount and rebuilds mc12_number from cashId and the shift
    // number. An open one stores only the start remains, the encashment, the day and the shift
    // number, because Update figures its revenue, refunds and end remains afresh.
    if (closed) {
        // The register and shift number with one backslash between them (doubled in
        // the literal).
        sql = QString::asprintf(" UPDATE winzelk.report_mc12 SET restbgn_mrv=%f, restbgn_agents = %f, revenue_mrv=%f, "
                                "revenue_agents=%f, encash_mrv=%f, encash_agents=%f, restend_mrv=%f, restend_agents=%f, "
                                "refund_mrv=%f, refund_agents=%f, smena_date='%s', smena_number=%d, mc12_number='%d\\\\%d' "
                                "WHERE mc12_id = %d",
                                v.restBegin.mrv, v.restBegin.agents, v.revenue.mrv, v.revenue.agents, v.encash.mrv,
                                v.encash.agents, v.restEnd.mrv, v.restEnd.agents, v.refund.mrv, v.refund.agents, day.constData(),
                                v.shiftNumber, cashId, v.shiftNumber, mc12Id);
    } else {
        sql = QString::asprintf(" UPDATE winzelk.report_mc12 SET restbgn_mrv=%f, restbgn_agents = %f, encash_mrv=%f, "
                                "encash_agents=%f,  smena_date='%s', smena_number=%d  WHERE mc12_id = %d",
                                v.restBegin.mrv, v.restBegin.agents, v.encash.mrv, v.encash.agents, day.constData(),
                                v.shiftNumber, mc12Id);
    }
    DbQuery query(&m_connection);
    if (DbExecSQL(&query, sql, 0, 1) != 0) {
        listErrorBox(m_ui, QStringLiteral("Ошибка изменения инкассации!!!"));
        return false;
    }
    return true;
}

bool EncashmentList::ClearEncashment(int mc12Id)
{
    DbQuery query(&m_connection);
    // Nulling both encashment columns makes the row match the pending-row condition of
    // CEncashmentDatabase again, so the shift's encashment can be entered anew.
    const QString sql
        = QString::asprintf("UPDATE winzelk.report_mc12 SET encash_mrv=NULL, encash_agents=NULL WHERE mc12_id=%d", mc12Id);
    if (DbExecSQL(&query, sql, 0, 1) != 0) {
        listErrorBox(m_ui, QStringLiteral("Ошибка удаления!!!"));
        return false;
    }
    return true;
}

} // namespace workstation
