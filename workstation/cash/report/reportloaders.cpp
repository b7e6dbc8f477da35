/*
 * Builds the statements of four shift documents from one shift when each loader is constructed,
 * and runs them when Load is called. ShiftValues copies the shift's date, workplace, register and
 * figures, and supplies the SQL predicates that pick its payments or its row. Each constructor
 * formats these into a one-row head statement and, except for KM-6, a payments statement, then
 * logs them. Load clears the tree, reads the head row as a document element's "head" child and the
 * payment rows as "subbody" children of "pays", and returns no tree on failure, so
 * CReportEntity::Run then skips its saver.
 */
#include "workstation/cash/report/reportloaders.h"
#include "workstation/core/db/officetime.h"

#include "platform/codepage.h"
#include "workstation/cash/register/cashregister.h"
#include "workstation/cash/shift/worksmena.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/shiftpayments.h"
#include "workstation/core/db/sqlliterals.h"

namespace workstation {

namespace {

// The statements as the documents have always sent them; the shift's day is a range
// on the date column (SqlDayRange), which its index serves.
const char kMc12HeadSql[] = "SELECT        '%s' AS smena_date,       '%s' AS oper,       '%d' AS depart,       '%d' AS number,   "
                            "    '%d' AS smena_number,       '%d' AS cash_id,        '%d' AS cash_factory,        '%d' AS cash_re"
                            "gistr,        '%s' AS name,        '%f' AS revenue_mrv,        '%f' AS revenue_mrv_cost,        '%f'"
                            " AS revenue_mrv_nds,        '%f' AS revenue_agents,        '%f' AS revenue_agents_cost,        '%f' "
                            "AS revenue_agents_nds,        '%f' AS encash_mrv,        '%f' AS encash_agents,        '%f' AS restb"
                            "gn_mrv,        '%f' AS restbgn_agents,        '%f' AS restend_mrv,        '%f' AS restend_agents,   "
                            "     '%f' AS refund_mrv,        '%f' AS refund_agents ";
// The cash MC-12 and the consolidated reference read the same grouped payment
// rows; only their filters differ.
const QByteArray kGroupedPaysFrom
    = "SELECT         cash_id,        cashlist.factory_number as factory_number,            cashlist.regist"
      "r_number as registr_number,          vendor.name as vendor_name,        vendor.vendor_code as vendor"
      "_code,        paytypes.name as paytypes_name,        paytypes.short_name as paytypes_short_name,    "
      "    paytypes.code as paytypes_code,        count(temp_payments.pay_cost) as count,        sum(temp_p"
      "ayments.pay_cost /100) as sum_cost,        sum(temp_payments.pay_nnds /100 ) as sum_nds,        sum("
      "temp_payments.pay_nnds /100 )+sum(temp_payments.pay_cost /100 ) as sum_all,        if(detail_list.sh"
      "ow_expand_nominal>0, temp_payments.nominal_id, 0) as nominal_id_v,        clienttypes.short_name as "
      "client_name,        clienttypes.id as client_code FROM        payments as temp_payments        left "
      "join workplace on (workplace.depart = temp_payments.wp_depart                               and work"
      "place.number = temp_payments.wp_number)       left join paytypes on temp_payments.pay_code = paytype"
      "s.code        left join detail_list on detail_list.code = paytypes.code        left join clienttypes"
      " on clienttypes.id = temp_payments.client_type        left join vendor on vendor.vendor_code = payty"
      "pes.vendor_code left join cashlist on (cashlist.id_cash = temp_payments.cash_id and cashlist.wp_depa"
      "rt = temp_payments.wp_depart and cashlist.wp_number = temp_payments.wp_number)";
// Filled by %s with the shift's payments predicate, then the shift number, department and
// workplace number. pay_source below 3 keeps the sources the cashless document leaves out. Rows
// group per register, vendor, pay type, shown nominal and client type, and nominal_id_v is the
// nominal only where detail_list.show_expand_nominal is positive, else 0, so all nominals of that
// type fall into one group.
const QByteArray kMc12PaysSql = kGroupedPaysFrom
    + "WHERE        %s and        (temp_payments.smen"
      "a_number = %d) and        (temp_payments.wp_depart = %d) and        (temp_payments.wp_number = %d) a"
      "nd        (temp_payments.pay_code > 0) and        (pay_source_number>=0) and        (pay_source < 3)"
      "GROUP BY cash_id, paytypes.vendor_code, paytypes.code, nominal_id_v, client_type ORDER BY cash_id, p"
      "aytypes.vendor_code ASC, paytypes.significance DESC, paytypes.code, nominal_id_v, client_type";
// Each head statement selects constants only: one row whose columns are the shift's values
// formatted in, every one as quoted text. %f writes six decimals, so 1234.5 becomes '1234.500000'.
// This one has no encashment or balance columns.
const char kBeznalHeadSql[]
    = "SELECT        '%s' AS smena_date,       '%s' AS oper,       '%d' AS depart,       '%d' AS number,   "
      "    '%d' AS smena_number,       '%d' AS cash_id,        '%d' AS cash_factory,        '%d' AS cash_re"
      "gistr,        '%s' AS name,        '%f' AS revenue_mrv,        '%f' AS revenue_mrv_cost,        '%f'"
      " AS revenue_mrv_nds,        '%f' AS revenue_agents,        '%f' AS revenue_agents_cost,        '%f' "
      "AS revenue_agents_nds,        '%f' AS refund_mrv,        '%f' AS refund_agents ";
// One row per payment, not grouped. pay_source above 2 is the complement of the cash documents'
// filter, rows with a nonzero id_parent_refund or id_child_refund are left out, and the client's
// phone, account and name come with each row. Placeholders are as in the MC-12 payments statement.
const char kBeznalPaysSql[]
    = "SELECT         cash_id,        cashlist.factory_number as factory_number,            cashlist.regist"
      "r_number as registr_number,          vendor.name as vendor_name,        vendor.vendor_code as vendor"
      "_code,        paytypes.name as paytypes_name,        paytypes.short_name as paytypes_short_name,    "
      "    paytypes.code as paytypes_code,        temp_payments.pay_cost /100 as sum_cost,        temp_paym"
      "ents.pay_nnds /100  as sum_nds,        temp_payments.pay_nnds /100 + temp_payments.pay_cost /100 as "
      "sum_all,        if(detail_list.show_expand_nominal>0, temp_payments.nominal_id, 0) as nominal_id_v, "
      "       clienttypes.id as client_code,        client_phone,        client_account,       client_name "
      "FROM        payments as temp_payments        left join workplace on (workplace.depart = temp_payment"
      "s.wp_depart                               and workplace.number = temp_payments.wp_number)       left"
      " join paytypes on temp_payments.pay_code = paytypes.code        left join detail_list on detail_list"
      ".code = paytypes.code        left join clienttypes on clienttypes.id = temp_payments.client_type    "
      "    left join vendor on vendor.vendor_code = paytypes.vendor_code left join cashlist on (cashlist.id"
      "_cash = temp_payments.cash_id and cashlist.wp_depart = temp_payments.wp_depart and cashlist.wp_numbe"
      "r = temp_payments.wp_number)WHERE        %s and        (temp_payments.smena_number = %d) and        "
      "(temp_payments.wp_depart = %d) and        (tem"
      "p_payments.wp_number = %d) and        (temp_payments.pay_code > 0) and        (pay_source_number>=0)"
      " and        (pay_source > 2) and        (id_parent_refund = 0) and        (id_child_refund  = 0) ORD"
      "ER BY cash_id, paytypes.vendor_code ASC, paytypes.significance DESC, paytypes.code, nominal_id_v, cl"
      "ient_type";
// Unlike the MC-12 head, it has no operator or shift number columns.
const char kSvodHeadSql[] = "SELECT        '%s' AS smena_date,       '%d' AS depart,       '%d' AS number,       '%d' AS cash_id,"
                            "        '%d' AS cash_factory,        '%d' AS cash_registr,        '%s' AS name,        '%f' AS reven"
                            "ue_mrv,        '%f' AS revenue_mrv_cost,        '%f' AS revenue_mrv_nds,        '%f' AS revenue_agen"
                            "ts,        '%f' AS revenue_agents_cost,        '%f' AS revenue_agents_nds,        '%f' AS encash_mrv"
                            ",        '%f' AS encash_agents,        '%f' AS restbgn_mrv,        '%f' AS restbgn_agents,        '%"
                            "f' AS restend_mrv,        '%f' AS restend_agents,        '%f' AS refund_mrv,        '%f' AS refund_a"
                            "gents ";
// No shift-number condition: %s is the predicate over the day's shifts, followed by department and
// workplace number only.
const QByteArray kSvodPaysSql = kGroupedPaysFrom
    + "WHERE        %s and        (temp_payments.wp_d"
      "epart = %d) and        (temp_payments.wp_number = %d) and        (temp_payments.pay_code > 0) and   "
      "     (pay_source_number>=0)  and        (pay_source < 3) GROUP BY cash_id, paytypes.vendor_code, pay"
      "types.code, nominal_id_v, client_type ORDER BY cash_id, paytypes.vendor_code ASC, paytypes.significa"
      "nce DESC, paytypes.code, nominal_id_v, client_type";
// Reads the shift's stored row from report_km6 rather than constants. The first two %s are the
// office-time expressions for time_begin and time_end, and the third is the day-and-register
// filter, then come shift number, department and workplace number.
const char kKm6HeadSql[]
    = "SELECT         oper,        cash_factory,            cash_registr,          cash_id,        smena_da"
      "te,        smena_number,        %s as time_begin,        %s as time_end,        depart,        number,        co"
      "unter_sum_begin,        counter_sum_end FROM        report_km6 WHERE        %s and        "
      "(smena_number = %d) and        (depart = %d) and        (number = %"
      "d) ";
// Child names under the document element: the holder of the head row's attributes, and the parent
// of the payment rows.
const QByteArray kHead = "head";
const QByteArray kPays = "pays";
// The tree's text is logged whole; the buffer only starts at this size.
constexpr qsizetype kLogBufferCapacity = 512;

// What a loader takes from the shift at construction; zeros where a part is missing.
struct ShiftValues {
    // A null shift leaves every value zero or empty, so the statements still format, with an empty
    // isoDay and a null day. A shift without a register or without figures zeroes just those
    // parts.
    explicit ShiftValues(const CWorksmena* shift)
    {
        if (!shift)
            return;
        const ISmena& s = shift->Smena();
        // Formatted as yyyy-MM-dd for the heads' smena_date column; day keeps the QDate for the
        // range predicates.
        isoDay = s.SMENA_DATE.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        day = s.SMENA_DATE;
        oper = s.OPER;
        depart = s.DEPART;
        number = s.NUMBER;
        smenaNumber = s.SMENA_NUMBER;
        if (const ICash* cash = s.cash) {
            cashId = cash->m_ID;
            factory = cash->factoryNumber;
            registr = cash->registrationNumber;
            name = cash->name;
        }
        // Copies through Figures' converting constructor, field by field.
        if (const CWorksmenaManagerDatabase* f = shift->Figures())
            figures = *f;
    }

    QByteArray isoDay;
    QDate day;
    // The shift's own payments, and those of the day's shifts: never a day re-derived
    // from the payments' stored times.
    QByteArray shiftPays() const
    {
        // Both predicates name the payments table by the alias temp_payments, which every payments
        // statement uses.
        return ShiftPaymentsSql(QStringLiteral("temp_payments"), cashId, depart, number, smenaNumber).toLatin1();
    }
    QByteArray dayPays() const
    {
        return DayShiftPaymentsSql(QStringLiteral("temp_payments"), cashId, depart, number, day, QStringLiteral("winzelk"))
            .toLatin1();
    }
    QByteArray rowDay() const { return SqlDayRange(QStringLiteral("smena_date"), day).toLatin1(); }
    // The shift's row of the day, of its register when one is identified.
    QByteArray shiftRowDay() const
    {
        // With cashId 7 this gives the day range plus " and (cash_id = 7)"; with 0 (no register,
        // or no shift) it gives the day range alone.
        return cashId == 0 ? rowDay() : rowDay() + " and (cash_id = " + QByteArray::number(cashId) + ")";
    }
    QString oper;
    int depart = 0;
    int number = 0;
    int smenaNumber = 0;
    int cashId = 0;
    int factory = 0;
    int registr = 0;
    QString name;
    // A plain copy of the figure fields the head statements print; it stays all zero when the
    // shift has no figures.
    struct Figures {
        Figures() = default;
        Figures(const CWorksmenaManagerDatabase& f)
            : revenue_mrv(f.revenue_mrv)
            , revenue_mrv_cost(f.revenue_mrv_cost)
            , revenue_mrv_nds(f.revenue_mrv_nds)
            , revenue_agents(f.revenue_agents)
            , revenue_agents_cost(f.revenue_agents_cost)
            , revenue_agents_nds(f.revenue_agents_nds)
            , encash_mrv(f.encash_mrv)
            , encash_agents(f.encash_agents)
            , restbgn_mrv(f.restbgn_mrv)
            , restbgn_agents(f.restbgn_agents)
            , restend_mrv(f.restend_mrv)
            , restend_agents(f.restend_agents)
            , refund_mrv(f.refund_mrv)
            , refund_agents(f.refund_agents)
        {
        }
        double revenue_mrv = 0, revenue_mrv_cost = 0, revenue_mrv_nds = 0;
        double revenue_agents = 0, revenue_agents_cost = 0, revenue_agents_nds = 0;
        double encash_mrv = 0, encash_agents = 0, restbgn_mrv = 0, restbgn_agents = 0;
        double restend_mrv = 0, restend_agents = 0, refund_mrv = 0, refund_agents = 0;
    } figures;
};

} // namespace

ShiftDocumentLoader::ShiftDocumentLoader(DbConnection* connection, ILogger* logger, Texts texts)
    : CLogBase(logger)
    , m_connection(connection)
    , m_texts(std::move(texts))
{
}

QByteArray ShiftDocumentLoader::Quoted(const QString& text) const
{
    // Escaping goes through the loader's connection, or through a default-constructed one when
    // none was given. The result is UTF-8, which is what QString::asprintf reads for %s.
    DbConnection escaper;
    return (m_connection ? m_connection->escapeString(text) : escaper.escapeString(text)).toUtf8();
}

CXML* ShiftDocumentLoader::Load()
{
    Log(m_texts.loadLine);
    // The tree is emptied before the connection check, so a loader without a connection returns no
    // tree and keeps nothing from an earlier load.
    CReportLoaderEntity::Load();
    if (!m_connection)
        return nullptr;
    DbQuery query(m_connection);
    try {
        query.setSql(m_theSQLHead);
        query.open();
        // The head statement's current row becomes the attributes of "head" under an element named
        // by the texts, for example "mc12".
        CElement* document = m_xml.AddElement(m_texts.element);
        AddFields(query, document->AddElement(kHead));
        if (!m_theSQLPays.isEmpty()) {
            // A nonzero result from DbExecSQL ends the load with its failure text logged. The head
            // already added stays in the tree until the next Load clears it.
            if (DbExecSQL(&query, m_theSQLPays, 1, 1) != 0) {
                Log(m_texts.rowsFailure);
                return nullptr;
            }
            AddRows(query, document->AddElement(kPays));
        }
    } catch (const DbError&) {
        return nullptr;
    }
    // Writes the finished tree and logs it, decoded from 1251, whatever its length.
    QByteArray buffer;
    buffer.reserve(kLogBufferCapacity);
    m_xml.Write(buffer, 1);
    Log(platform::toUnicode(buffer, platform::CodePage::Cp1251));
    return &m_xml;
}

CReportLoaderFromPayments_MC12::CReportLoaderFromPayments_MC12(DbConnection* connection, CWorksmena* shift, ILogger* logger)
    : ShiftDocumentLoader(
        connection, logger,
        {"mc12", QStringLiteral("CReportLoaderFromPayments_MC12::Load"), QStringLiteral("Ошибка получения платежей МС-12")})
{
    // Load runs the statements formatted here, so a change to the shift after construction is not
    // seen.
    const ShiftValues v(shift);
    const auto& f = v.figures;
    // The argument order must follow the placeholders one for one: operator and register name go
    // through Quoted, the date is isoDay, and the fourteen figures fill the %f columns in the
    // order the statement names them.
    m_theSQLHead = QString::asprintf(kMc12HeadSql, v.isoDay.constData(), Quoted(v.oper).constData(), v.depart, v.number,
                                     v.smenaNumber, v.cashId, v.factory, v.registr, Quoted(v.name).constData(), f.revenue_mrv,
                                     f.revenue_mrv_cost, f.revenue_mrv_nds, f.revenue_agents, f.revenue_agents_cost,
                                     f.revenue_agents_nds, f.encash_mrv, f.encash_agents, f.restbgn_mrv, f.restbgn_agents,
                                     f.restend_mrv, f.restend_agents, f.refund_mrv, f.refund_agents);
    // The shift predicate and the explicit shift, department and workplace conditions both apply
    // to temp_payments.
    m_theSQLPays = QString::asprintf(kMc12PaysSql.constData(), v.shiftPays().constData(), v.smenaNumber, v.depart, v.number);
    // Each constructor logs the statements it built, so the log shows what Load will send.
    Log(QStringLiteral("CReportLoaderFromPayments_MC12"));
    Log(QStringLiteral("m_theSQLHead = ") + m_theSQLHead);
    Log(QStringLiteral("m_theSQLPays"));
    Log(m_theSQLPays);
}

CReportLoaderFromPayments_MC12beznal::CReportLoaderFromPayments_MC12beznal(DbConnection* connection, CWorksmena* shift,
                                                                           ILogger* logger)
    : ShiftDocumentLoader(connection, logger,
                          {"mc12beznal", QStringLiteral("CReportLoaderFromPayments_MC12beznal::Load"),
                           QStringLiteral("Ошибка получения платежей МС-12 безнал")})
{
    const ShiftValues v(shift);
    const auto& f = v.figures;
    // Eight %f here: the six revenue figures and the two refunds; encashments and balances are not
    // printed.
    m_theSQLHead = QString::asprintf(kBeznalHeadSql, v.isoDay.constData(), Quoted(v.oper).constData(), v.depart, v.number,
                                     v.smenaNumber, v.cashId, v.factory, v.registr, Quoted(v.name).constData(), f.revenue_mrv,
                                     f.revenue_mrv_cost, f.revenue_mrv_nds, f.revenue_agents, f.revenue_agents_cost,
                                     f.revenue_agents_nds, f.refund_mrv, f.refund_agents);
    m_theSQLPays = QString::asprintf(kBeznalPaysSql, v.shiftPays().constData(), v.smenaNumber, v.depart, v.number);
    // The cashless loader has always introduced itself with the cash loader's name.
    Log(QStringLiteral("CReportLoaderFromPayments_MC12"));
    Log(QStringLiteral("m_theSQLHead = ") + m_theSQLHead);
    Log(QStringLiteral("m_theSQLPays"));
    Log(m_theSQLPays);
}

CReportLoaderFromPaymentsSvod::CReportLoaderFromPaymentsSvod(DbConnection* connection, CWorksmena* shift, ILogger* logger)
    : ShiftDocumentLoader(connection, logger,
                          {"SVOD", QStringLiteral("CReportLoaderFromPaymentsSvod::Load"),
                           QStringLiteral("Ошибка получения платежей сводной справки")})
{
    const ShiftValues v(shift);
    const auto& f = v.figures;
    // No operator and no shift number in these arguments, matching the statement's placeholders.
    m_theSQLHead
        = QString::asprintf(kSvodHeadSql, v.isoDay.constData(), v.depart, v.number, v.cashId, v.factory, v.registr,
                            Quoted(v.name).constData(), f.revenue_mrv, f.revenue_mrv_cost, f.revenue_mrv_nds, f.revenue_agents,
                            f.revenue_agents_cost, f.revenue_agents_nds, f.encash_mrv, f.encash_agents, f.restbgn_mrv,
                            f.restbgn_agents, f.restend_mrv, f.restend_agents, f.refund_mrv, f.refund_agents);
    // The payments come from the day's shifts of this register and workplace, not from one shift.
    m_theSQLPays = QString::asprintf(kSvodPaysSql.constData(), v.dayPays().constData(), v.depart, v.number);
    Log(QStringLiteral("ReportLoaderFromPaymentsSvod"));
    Log(QStringLiteral("m_theSQLHead = ") + m_theSQLHead);
    Log(QStringLiteral("m_theSQLPays"));
    Log(m_theSQLPays);
}

// The failure text is empty because this loader assigns no payments statement, so Load never
// reaches that branch.
CReportLoaderKM6::CReportLoaderKM6(DbConnection* connection, CWorksmena* shift, ILogger* logger)
    : ShiftDocumentLoader(connection, logger, {"km6", QStringLiteral("CReportLoaderKM6::Load"), QString()})
{
    const ShiftValues v(shift);
    // The shift's opening and closing as the office's clock read them.
    const QByteArray begin = OfficeTimeSql(QStringLiteral("time_begin")).toLatin1();
    const QByteArray end = OfficeTimeSql(QStringLiteral("time_end")).toLatin1();
    // Only the head is set, filtered by the shift's row of the day, so the KM-6 document has no
    // "pays" element.
    m_theSQLHead = QString::asprintf(kKm6HeadSql, begin.constData(), end.constData(), v.shiftRowDay().constData(), v.smenaNumber,
                                     v.depart, v.number);
    Log(QStringLiteral("m_theSQLHead"));
    Log(m_theSQLHead);
}

} // namespace workstation
