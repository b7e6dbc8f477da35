/*
 * Loads from the database the money figures of one shift or of its whole day into the public
 * fields of CWorksmenaManagerDatabase, and the register's numbers and name into the shift's ICash.
 * Each load fills a payments condition (the shift's own or its day's) and the workplace into an
 * SQL template, reads revenue per vendor group through readRevenue, then the report_mc12 row or
 * rows for opening remains and encashment, computes the end remains, and reads refunds last. A
 * failed query is logged by open and ends the load there, so the fields not reached yet keep their
 * earlier values.
 */
#include "workstation/cash/shift/shiftfigures.h"
#include "workstation/core/db/shiftpayments.h"

#include "workstation/cash/register/cashregister.h"
#include "workstation/cash/shift/smena.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"

namespace workstation {

namespace {

// Each payments condition "%s" names the shift's own payments (ShiftPaymentsSql) or
// those of the day's shifts (DayShiftPaymentsSql); a shift row's day is a range on
// its date column (SqlDayRange).
const char kRevenueMc12Sql[]
    = "SELECT if (vendor.is_agent=0, 'Mrv', 'Agents') as vendor, sum(temp_payments.pay_cost /100 ) as summa_cost, "
      "sum(temp_payments.pay_nnds /100 ) as summa_nnds, sum(temp_payments.pay_nnds /100 )+sum(temp_payments.pay_cost /100 ) "
      "as summa FROM payments as temp_payments left join paytypes on temp_payments.pay_code = paytypes.code left join vendor "
      "on vendor.vendor_code = paytypes.vendor_code WHERE          (%s)  "
      "     and (temp_payments.wp_depart = %d)        and (temp_payments.wp_number = %d)        and (temp_payments.pay_code "
      "> 0)          and (pay_source_number>=0)         and (temp_payments.smena_number = %d)        and (pay_source < "
      "3)group by vendor order by vendor ";
// Every matching row of this shift's number on that day; LoadDataMC12 reads only the last one
// returned.
const char kShiftRowSql[] = "SELECT * FROM winzelk.report_mc12 WHERE cash_id=%d and depart=%d and number=%d and "
                            "%s and smena_number=%d";
// Refunds take full (1) and partial (2) refunds alike: both are money paid back.
const char kRefundMc12Sql[]
    = "SELECT if (vendor.is_agent=0, 'Mrv', 'Agents') as vendor, abs(sum(temp_payments.pay_nnds /100 "
      ")+sum(temp_payments.pay_cost "
      "/100 )) as summa FROM payments as temp_payments left join paytypes on temp_payments.pay_code = paytypes.code left join "
      "vendor on vendor.vendor_code = paytypes.vendor_code WHERE          (%s)       and (temp_payments.wp_depart = %d)        "
      "and (temp_payments.wp_number = %d)        and "
      "(temp_payments.pay_code > 0)          and (pay_source_number>=0)         and (temp_payments.smena_number = %d)        "
      "and (pay_refund > 0)        and (pay_source < 3) group by vendor order by vendor ";
// Same as the cash revenue query except pay_source > 2 instead of < 3, so each payment source
// falls into exactly one of the two reports.
const char kRevenueBeznalSql[]
    = "SELECT if (vendor.is_agent=0, 'Mrv', 'Agents') as vendor, sum(temp_payments.pay_cost /100 ) as summa_cost, "
      "sum(temp_payments.pay_nnds /100 ) as summa_nnds, sum(temp_payments.pay_nnds /100 )+sum(temp_payments.pay_cost /100 ) "
      "as summa FROM payments as temp_payments left join paytypes on temp_payments.pay_code = paytypes.code left join vendor "
      "on vendor.vendor_code = paytypes.vendor_code WHERE          (%s)  "
      "     and (temp_payments.wp_depart = %d)        and (temp_payments.wp_number = %d)        and (temp_payments.pay_code "
      "> 0)          and (pay_source_number>=0)         and (temp_payments.smena_number = %d)        and (pay_source > "
      "2)group by vendor order by vendor ";
const char kRefundBeznalSql[]
    = "SELECT if (vendor.is_agent=0, 'Mrv', 'Agents') as vendor, abs(sum(temp_payments.pay_nnds /100 "
      ")+sum(temp_payments.pay_cost "
      "/100 )) as summa FROM payments as temp_payments left join paytypes on temp_payments.pay_code = paytypes.code left join "
      "vendor on vendor.vendor_code = paytypes.vendor_code WHERE          (%s)       and (temp_payments.wp_depart = %d)        "
      "and (temp_payments.wp_number = %d)        and "
      "(temp_payments.pay_code > 0)          and (pay_source_number>=0)         and (temp_payments.smena_number = %d)        "
      "and (pay_refund > 0)        and (pay_source > 2) group by vendor order by vendor ";
// No smena_number condition: the day's payments condition alone picks the shifts, so all of the
// day's shifts are summed together.
const char kRevenueDaySql[]
    = "SELECT if (vendor.is_agent=0, 'Mrv', 'Agents') as vendor, sum(temp_payments.pay_cost /100 ) as summa_cost, "
      "sum(temp_payments.pay_nnds /100 ) as summa_nnds, sum(temp_payments.pay_nnds /100 )+sum(temp_payments.pay_cost /100 ) "
      "as summa FROM payments as temp_payments left join paytypes on temp_payments.pay_code = paytypes.code left join vendor "
      "on vendor.vendor_code = paytypes.vendor_code WHERE         (%s)   "
      "    and (temp_payments.wp_depart = %d)        and (temp_payments.wp_number = %d)        and (temp_payments.pay_code > "
      "0)          and (pay_source_number>=0)         and (pay_source < 3)group by vendor order by vendor ";
// Ordered by mc12_id ascending so that the first row is the day's earliest shift, whose opening
// remains LoadDataForSvodSpav takes as the day's.
const char kDayRowsSql[] = "SELECT * FROM winzelk.report_mc12 WHERE cash_id=%d and depart=%d and number=%d and "
                           "%s order by mc12_id asc";
// The day's refunds are those of the day's shifts, like its revenue: each shift's in
// the reference of its own day, one that runs past midnight too.
const char kRefundDaySql[]
    = "SELECT if (vendor.is_agent=0, 'Mrv', 'Agents') as vendor, abs(sum(temp_payments.pay_nnds /100 "
      ")+sum(temp_payments.pay_cost "
      "/100 )) as summa FROM payments as temp_payments left join paytypes on temp_payments.pay_code = paytypes.code left join "
      "vendor on vendor.vendor_code = paytypes.vendor_code WHERE          (%s)       and (temp_payments.wp_depart = %d)        "
      "and (temp_payments.wp_number = %d)        and "
      "(temp_payments.pay_code > 0)          and (pay_source_number>=0)         and pay_refund > 0        and (pay_source < "
      "3)group by vendor order by vendor ";
// Filled with QString::arg, unlike the char templates above, which go through QString::asprintf.
const QString kCashDataSql = QStringLiteral("SELECT                      factory_number,        registr_number,    "
                                            "    name            FROM        winzelk.cashlist WHERE        "
                                            "id_cash = %1 ");

// The SQL if() puts every vendor into 'Mrv' or 'Agents', so a grouped revenue result has at most
// two rows; readRevenue rejects anything longer.
constexpr int kMaxGroupRows = 2;

// Must match the alias temp_payments used in every payments template, since the built condition
// refers to that alias.
const QString kPayments = QStringLiteral("temp_payments");
const QString kMainDatabase = QStringLiteral("winzelk");
const QString kSmenaDate = QStringLiteral("smena_date");

// asprintf's %s needs a char pointer, so conditions are passed as Latin-1 bytes; characters
// outside Latin-1 do not survive the conversion.
QByteArray latin1(const QString& text)
{
    return text.toLatin1();
}

} // namespace

// Keeps a reference to shift, so the ISmena must outlive this object; the figures read its fields
// at each load, not at construction.
CWorksmenaManagerDatabase::CWorksmenaManagerDatabase(ILogger* logger, DbConnection* connection, const ISmena& shift)
    : CLogBase(logger)
    , m_connection(connection)
    , m_shift(shift)
{
}

int CWorksmenaManagerDatabase::cashId() const
{
    return m_shift.CashId();
}

QByteArray CWorksmenaManagerDatabase::shiftPayments() const
{
    return latin1(ShiftPaymentsSql(kPayments, cashId(), m_shift.DEPART, m_shift.NUMBER, m_shift.SMENA_NUMBER));
}

bool CWorksmenaManagerDatabase::open(DbQuery& query, const QString& sql) const
{
    // A zero result from DbExecSQL means success; anything else is logged with the query text and
    // turns into false.
    if (DbExecSQL(&query, sql, 1, 1) == 0)
        return true;
    Log(QStringLiteral("Ошибка '%1' при выполнении запроса:\n%2").arg(DbLastError(&query), sql));
    return false;
}

bool CWorksmenaManagerDatabase::readRevenue(const QString& sql)
{
    DbQuery query(m_connection);
    if (!open(query, sql))
        return false;
    // Checked before any field is set, so a rejected result leaves every revenue figure as it was.
    if (query.recordCount() > kMaxGroupRows) {
        Log(QStringLiteral("Ошибка 'Более двух записей' при выполнении запроса:\n%1").arg(sql));
        return false;
    }
    // A group absent from the result keeps its earlier value (zero on a new object); a vendor name
    // matching neither group is skipped.
    for (query.first(); !query.eof(); query.next()) {
        const QString vendor = DbGetString(&query, QStringLiteral("vendor"));
        const double summa = DbGetFloat(&query, QStringLiteral("summa"));
        const double cost = DbGetFloat(&query, QStringLiteral("summa_cost"));
        const double nds = DbGetFloat(&query, QStringLiteral("summa_nnds"));
        if (vendor == kVendorGroupMrv) {
            // The SQL divides the stored amounts by 100 and makes summa the sum of cost and VAT:
            // pay_cost 100000 and pay_nnds 20000 give cost 1000, nds 200, summa 1200.
            revenue_mrv = summa;
            revenue_mrv_cost = cost;
            revenue_mrv_nds = nds;
        } else if (vendor == kVendorGroupAgents) {
            revenue_agents = summa;
            revenue_agents_cost = cost;
            revenue_agents_nds = nds;
        }
    }
    return true;
}

// Needs no row limit: the refund queries group the same way, and abs() makes each group's sum
// positive.
bool CWorksmenaManagerDatabase::readRefunds(const QString& sql)
{
    DbQuery query(m_connection);
    if (!open(query, sql))
        return false;
    for (query.first(); !query.eof(); query.next()) {
        const QString vendor = DbGetString(&query, QStringLiteral("vendor"));
        if (vendor == kVendorGroupMrv)
            refund_mrv = DbGetFloat(&query, QStringLiteral("summa"));
        else if (vendor == kVendorGroupAgents)
            refund_agents = DbGetFloat(&query, QStringLiteral("summa"));
    }
    return true;
}

// Refunds are not subtracted: they are negative payments inside the revenue sums.
void CWorksmenaManagerDatabase::computeRemainsAtEnd()
{
    // Example: opening remains 5000, revenue 12000 and encashment 10000 give end remains 7000.
    restend_mrv = restbgn_mrv + revenue_mrv - encash_mrv;
    restend_agents = restbgn_agents + revenue_agents - encash_agents;
}

// Order matters: computeRemainsAtEnd needs the revenue and the row's remains and encashment to be
// read already, while refunds come last because they do not enter the end remains.
void CWorksmenaManagerDatabase::LoadDataMC12()
{
    Log(QStringLiteral("CWorksmenaManagerDatabase::LoadDataMC12()"));
    const ISmena& s = m_shift;
    const QByteArray pays = shiftPayments();
    // The shift row is found by a range on its smena_date column rather than by equality with the
    // date.
    const QByteArray rowDay = latin1(SqlDayRange(kSmenaDate, s.SMENA_DATE));
    if (!readRevenue(QString::asprintf(kRevenueMc12Sql, pays.constData(), s.DEPART, s.NUMBER, s.SMENA_NUMBER)))
        return;
    DbQuery row(m_connection);
    if (!open(row, QString::asprintf(kShiftRowSql, cashId(), s.DEPART, s.NUMBER, rowDay.constData(), s.SMENA_NUMBER)))
        return;
    // If several rows match, the last one returned supplies the remains and encashment.
    row.last();
    restbgn_mrv = DbGetFloat(&row, QStringLiteral("restbgn_mrv"));
    restbgn_agents = DbGetFloat(&row, QStringLiteral("restbgn_agents"));
    encash_mrv = DbGetFloat(&row, QStringLiteral("encash_mrv"));
    encash_agents = DbGetFloat(&row, QStringLiteral("encash_agents"));
    computeRemainsAtEnd();
    // Its result is ignored: a failed refund query is only logged, and the other figures already
    // read stay.
    readRefunds(QString::asprintf(kRefundMc12Sql, pays.constData(), s.DEPART, s.NUMBER, s.SMENA_NUMBER));
}

// Cashless payments have no remains or encashment here, so the restbgn, encash and restend fields
// are left untouched.
void CWorksmenaManagerDatabase::LoadDataMC12beznal()
{
    Log(QStringLiteral("CWorksmenaManagerDatabase::LoadDataMC12beznal()"));
    const ISmena& s = m_shift;
    const QByteArray pays = shiftPayments();
    if (!readRevenue(QString::asprintf(kRevenueBeznalSql, pays.constData(), s.DEPART, s.NUMBER, s.SMENA_NUMBER)))
        return;
    readRefunds(QString::asprintf(kRefundBeznalSql, pays.constData(), s.DEPART, s.NUMBER, s.SMENA_NUMBER));
}

void CWorksmenaManagerDatabase::LoadDataForSvodSpav()
{
    Log(QStringLiteral("CWorksmenaManagerDatabase::LoadDataForSvodSpav"));
    const ISmena& s = m_shift;
    // The day's condition takes the main database name as well as the shift's date, unlike the
    // shift's own condition.
    const QByteArray day = latin1(DayShiftPaymentsSql(kPayments, cashId(), s.DEPART, s.NUMBER, s.SMENA_DATE, kMainDatabase));
    const QByteArray rowDay = latin1(SqlDayRange(kSmenaDate, s.SMENA_DATE));
    if (!readRevenue(QString::asprintf(kRevenueDaySql, day.constData(), s.DEPART, s.NUMBER)))
        return;
    DbQuery rows(m_connection);
    if (!open(rows, QString::asprintf(kDayRowsSql, cashId(), s.DEPART, s.NUMBER, rowDay.constData())))
        return;
    // Opening remains come from the earliest row only, while the loop below starts from that same
    // row and adds every row's encashment: two shifts encashing 3000 and 2000 give 5000.
    rows.first();
    restbgn_mrv = DbGetFloat(&rows, QStringLiteral("restbgn_mrv"));
    restbgn_agents = DbGetFloat(&rows, QStringLiteral("restbgn_agents"));
    // Zeroed first because the loop accumulates; without this a second call would add the day's
    // encashments onto the previous total.
    encash_mrv = 0;
    encash_agents = 0;
    for (; !rows.eof(); rows.next()) {
        encash_mrv += DbGetFloat(&rows, QStringLiteral("encash_mrv"));
        encash_agents += DbGetFloat(&rows, QStringLiteral("encash_agents"));
    }
    computeRemainsAtEnd();
    readRefunds(QString::asprintf(kRefundDaySql, day.constData(), s.DEPART, s.NUMBER));
}

// Writes the register's factory number, registration number and name into the ICash the shift
// points to; nothing is read without that ICash or with an id of 0.
void CWorksmenaManagerDatabase::LoadCashData()
{
    Log(QStringLiteral("CWorksmenaManagerDatabase::LoadCashData()"));
    ICash* cash = m_shift.cash;
    if (!cash) {
        Log(QStringLiteral("CWorksmenaManagerDatabase::LoadCashData: Не указан интерфейс по работе с ККМ ICash"));
        return;
    }
    if (cash->m_ID == 0) {
        Log(QStringLiteral("CWorksmenaManagerDatabase::LoadCashData: Идентификатор ККМ = 0"));
        return;
    }
    DbQuery query(m_connection);
    if (!open(query, kCashDataSql.arg(cash->m_ID)))
        return;
    // Only the first row is read; the query selects by id_cash.
    query.first();
    cash->factoryNumber = DbGetInt(&query, QStringLiteral("factory_number"));
    cash->registrationNumber = DbGetInt(&query, QStringLiteral("registr_number"));
    cash->name = DbGetString(&query, QStringLiteral("name"));
    // The log line shows the id padded to three digits with zeros, both numbers left-aligned in
    // ten columns, and the name padded to thirty characters.
    Log(QStringLiteral("CWorksmenaManagerDatabase::LoadCashData: Используем ККМ:\n")
        + QString::asprintf("%03d рег/н:%-10d сер/н:%-10d  ", cash->m_ID, cash->registrationNumber, cash->factoryNumber)
        + cash->name.leftJustified(30));
}

} // namespace workstation
