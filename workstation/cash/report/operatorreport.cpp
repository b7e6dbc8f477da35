/*
 * Builds the operator's shift report as plain text. For each register (cash id) that took the
 * shift's payments, it writes a block of those payments grouped by client type, pay type and
 * nominal, followed by totals. OperatorReportWriter::Make first picks the source: either the live
 * `payments` table, or a temporary `temp_payments` table filled from the chosen archive tables. It
 * then runs every statement it needs, and writes only if all of them ran. The payments are read
 * once into PaymentRow values and split per cash id. writeTotals ends each block with figures from
 * statements that are not split by cash id. ReadOperatorPrinterRow reads the operator's name, code
 * and section together with the workplace's printer settings.
 */
#include "workstation/cash/report/operatorreport.h"
#include "workstation/core/db/officetime.h"

#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/core/services/reporttext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace workstation {

namespace {

// Payments whose client type is not in the list (a scanned card's type the list
// does not know) are still headed by a name.
QString clientTypeName(const QString& name)
{
    // A name made only of blanks counts as none; any other name is kept as it is, untrimmed.
    return name.trimmed().isEmpty() ? QStringLiteral("(тип клиента не указан)") : name;
}

// This is both the alias every statement gives its source and the name of the temporary table the
// archive rows go into, so one WHERE text fits either source.
const QString kTempPayments = QStringLiteral("temp_payments");
// Joins each payment's workplace by depart and number; the totals statements append it right after
// the source table's name.
const QString kWorkplaceJoin = QStringLiteral(
    " as temp_payments left join workplace on (workplace.depart = temp_payments.wp_depart    and workplace.number = "
    "temp_payments.wp_number) ");
// Printed in the check column when a payment's source number is 0 or less.
const QString kNoCheck = QStringLiteral(" ");

QString num(int value)
{
    return QString::number(value);
}

// printf's "%Ns" and "%-Ns": widths count characters, longer texts stay whole.
QString right(const QString& text, int width)
{
    return text.rightJustified(width, QLatin1Char(' '));
}

QString left(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

// Roubles read as floating point, written as the one money text at the kopeck
// nearest to them, its whole text at least `width` wide ("%12.2f" was 12).
QString moneyText(double roubles, int width = 0)
{
    // Example: a width of 12 leaves 9 for the whole roubles, because "%12.2f" had 12 characters in
    // all, 3 of them for the point and kopecks. A width under 3 gives 0.
    constexpr int kPointAndKopecks = 3;
    return formatRoubles(KopecksOfRoubles(roubles), std::max(0, width - kPointAndKopecks));
}

// One row of the payments statement, read once.
struct PaymentRow {
    int cashId = 0;
    QString factoryNumber;
    QString registrNumber;
    int payCode = 0;
    // A non-zero value marks a refund: writePayments prints its amount negated and shows
    // refundMark.
    int payRefund = 0;
    QString depart;
    QString number;
    int sourceNumber = 0;
    QString account;
    QString phone;
    QString attribute;
    // Roubles: the statement divides the stored amount by 100.
    double cost = 0;
    QString payName;
    QString attrFieldName;
    QString operName;
    // The request's date in dd.MM.yyyy, written by the statement itself, so it is the same on
    // every row.
    QString operDate;
    int clientType = 0;
    QString clientName;
    QString refundMark;
    // Positive when the pay type lists its payments by nominal; nominal_id_v is then the payment's
    // nominal, otherwise 0.
    int showExpand = 0;
    int nominalId = 0;
    QString nominalName;
    // Read without the division by 100 that cost gets, so writePayments divides the price itself.
    double nominalValue = 0;
};

PaymentRow readPayment(DbQuery& query)
{
    // The client type name gets clientTypeName's fallback here, so every heading that prints it
    // has text.
    PaymentRow r;
    r.cashId = DbGetInt(&query, QStringLiteral("cash_id"));
    r.factoryNumber = DbGetString(&query, QStringLiteral("factory_number"));
    r.registrNumber = DbGetString(&query, QStringLiteral("registr_number"));
    r.payCode = DbGetInt(&query, QStringLiteral("pay_code"));
    r.payRefund = DbGetInt(&query, QStringLiteral("pay_refund"));
    r.depart = DbGetString(&query, QStringLiteral("depart"));
    r.number = DbGetString(&query, QStringLiteral("number"));
    r.sourceNumber = DbGetInt(&query, QStringLiteral("pay_source_number"));
    r.account = DbGetString(&query, QStringLiteral("client_account"));
    r.phone = DbGetString(&query, QStringLiteral("client_phone"));
    r.attribute = DbGetString(&query, QStringLiteral("pay_attribute"));
    r.cost = DbGetFloat(&query, QStringLiteral("pay_cost"));
    r.payName = DbGetString(&query, QStringLiteral("pay_name"));
    r.attrFieldName = DbGetString(&query, QStringLiteral("attr_field_name"));
    r.operName = DbGetString(&query, QStringLiteral("oper_name"));
    r.operDate = DbGetString(&query, QStringLiteral("oper_d"));
    r.clientType = DbGetInt(&query, QStringLiteral("client_type"));
    r.clientName = clientTypeName(DbGetString(&query, QStringLiteral("cl_name")));
    r.refundMark = DbGetString(&query, QStringLiteral("ref_shortname"));
    r.showExpand = DbGetInt(&query, QStringLiteral("show_expand"));
    r.nominalId = DbGetInt(&query, QStringLiteral("nominal_id_v"));
    r.nominalName = DbGetString(&query, QStringLiteral("nominal_name"));
    r.nominalValue = DbGetFloat(&query, QStringLiteral("nominal_value"));
    return r;
}

// A total of a statement grouped by operator: every row counts, so two operators
// of one shift add up.
double sumOfRows(DbQuery& query, const QString& field)
{
    double sum = 0;
    // Starts from the first row, so the query's position before the call does not matter; an empty
    // result sums to 0.
    for (query.first(); !query.eof(); query.next())
        sum += DbGetFloat(&query, field);
    return sum;
}

// Writes one operator report into a ReportText. Its DbQuery members stay open from openResults to
// the end of Make, so the writing steps only read rows that are already fetched.
class OperatorReportWriter {
public:
    OperatorReportWriter(DbConnection& connection, const OperatorReportRequest& request, ReportText& text)
        : m_connection(connection)
        , m_request(request)
        , m_text(text)
    {
    }

    platform::Outcome Make();

private:
    // The rows of the shift, read from the source under `alias`.
    QString shiftCondition(const QString& alias) const;
    bool prepareSource();
    bool openResults();
    // Runs one statement; the first failure is kept as the report's reason.
    bool run(DbQuery& query, const QString& sql, int open);
    void writeBlock(const std::vector<PaymentRow>& payments);
    void writePayments(const std::vector<PaymentRow>& payments);
    void closeBlock(const PaymentRow& row, double total);
    void writeTotals();
    void put(const QString& piece) { m_text.Append(piece); }

    DbConnection& m_connection;
    const OperatorReportRequest& m_request;
    ReportText& m_text;
    // The table every statement reads; it becomes `temp_payments` only after every archive copy
    // has succeeded.
    QString m_source = QStringLiteral("payments");
    // The shift condition over the alias `temp_payments`. prepareSource sets it, and every
    // statement except the refund types' seed row appends it.
    QString m_where;
    // The server error of the first failing statement; later failures do not overwrite it.
    QString m_error;
    // Each statement has its own query so that all the result sets can be read side by side.
    DbQuery m_cashOper{&m_connection};
    DbQuery m_payments{&m_connection};
    DbQuery m_byPayType{&m_connection};
    DbQuery m_plusOnly{&m_connection};
    DbQuery m_sumRefs{&m_connection};
    DbQuery m_refunds{&m_connection};
};

// Returns a clause beginning with " where". It is built only from the request's numbers and date,
// turned into text by num, SqlDayRange and OfficeDayRangeSql.
QString OperatorReportWriter::shiftCondition(const QString& alias) const
{
    // The shift's payments are those of the registers whose shift of that number the
    // day's rows keep (the office's day of their stored times moves with the offset),
    // in the live rows or, once archived, in the archive's; payments taken with no
    // register have no row and are placed by the office's day of their time.
    const QString column = alias + QLatin1Char('.');
    const QString depart = num(m_request.depart);
    const QString number = num(m_request.number);
    const QString shift = num(m_request.shiftNumber);
    // The same filter applies to `report_mc12` and to its archive: the request's workplace, the
    // shift number, and a `smena_date` within the request's day.
    const QString rows = QStringLiteral(" where depart = ") + depart + QStringLiteral(" and number = ") + number
        + QStringLiteral(" and smena_number = ") + shift + QStringLiteral(" and ")
        + SqlDayRange(QStringLiteral("smena_date"), m_request.date);
    // The register test and the no-register test form one parenthesised OR, so the earlier
    // conditions hold for both. For example, depart 5, number 2 and shift 17 give
    // "(alias.wp_depart = 5) and (alias.wp_number = 2) … and (alias.smena_number = 17) and
    // (alias.cash_id in (…) or (alias.cash_id = 0 and …))".
    return QStringLiteral(" where (") + column + QStringLiteral("wp_depart = ") + depart + QStringLiteral(") and (") + column
        + QStringLiteral("wp_number = ") + number + QStringLiteral(") and (") + column
        + QStringLiteral("pay_code > 0) and (pay_source_number>=0) and (pay_source < 3)") + QStringLiteral(" and (") + column
        + QStringLiteral("smena_number = ") + shift + QStringLiteral(") and (") + column
        + QStringLiteral("cash_id in (select cash_id from report_mc12") + rows
        + QStringLiteral(" union select cash_id from report_mc12_arch") + rows + QStringLiteral(") or (") + column
        + QStringLiteral("cash_id = 0 and ") + OfficeDayRangeSql(column + QStringLiteral("oper_dt"), m_request.date)
        + QStringLiteral("))");
}

// Without the archive, the statements read `payments` directly under the alias. With it, each
// chosen table's shift rows are copied into one temporary `temp_payments`: the first table creates
// it and the others are inserted. The first failure stops the copy, leaves m_error set and keeps
// m_source unchanged.
bool OperatorReportWriter::prepareSource()
{
    m_where = shiftCondition(kTempPayments);
    if (!m_request.useArchive)
        return true;
    if (m_request.archiveTables.isEmpty()) {
        m_error = QStringLiteral("Не выбрана ни одна архивная таблица");
        return false;
    }
    DbQuery backups(&m_connection);
    bool first = true;
    for (const QString& table : m_request.archiveTables) {
        // Only the shift's rows: every statement of the report reads no others, and
        // an archive of years copied whole for one shift fills the server's disk.
        const QString rows = QStringLiteral(" select * from ") + quoteIdentifier(table) + QStringLiteral(" as archived")
            + shiftCondition(QStringLiteral("archived"));
        if (first) {
            // Dropping first lets a later report on the same connection create the table again.
            // The table takes its columns from the first archive table, and every later insert of
            // `select *` has to match them.
            if (!run(backups, QStringLiteral("drop table if exists ") + kTempPayments, 0)
                || !run(backups, QStringLiteral("CREATE TEMPORARY TABLE ") + kTempPayments + rows, 0))
                return false;
            first = false;
        } else if (!run(backups, QStringLiteral("insert into ") + kTempPayments + rows, 0)) {
            return false;
        }
    }
    m_source = kTempPayments;
    return true;
}

// Every statement runs even after one has failed, because each call stands before `&& ok`. m_error
// still keeps only the first failure, and the result is true only when all of them ran.
bool OperatorReportWriter::openResults()
{
    bool ok = true;
    const QString join
        = QStringLiteral(" from ") + m_source
        + QStringLiteral(
              " as temp_payments left join workplace on (workplace.depart = temp_payments.wp_depart    and workplace.number = "
              "temp_payments.wp_number) left join paytypes on temp_payments.pay_code = paytypes.code left join detail_list on "
              "detail_list.code = paytypes.code left join clienttypes on clienttypes.id = temp_payments.client_type left join "
              "vendor on vendor.vendor_code = paytypes.vendor_code  left join cashlist on cashlist.id_cash = "
              "temp_payments.cash_id and temp_payments.wp_depart = cashlist.wp_depart and temp_payments.wp_number = "
              "cashlist.wp_number ");
    // One row per cash id, in ascending order; Make writes one block for each.
    ok = run(m_cashOper,
             QStringLiteral("select cash_id ") + join + m_where + QStringLiteral(" group by cash_id order by cash_id"), 1)
        && ok;
    // writePayments relies on this order (client type, the pay type's report number, pay code,
    // nominal amount, id) to print each heading once per run of equal values.
    ok = run(m_payments,
             QStringLiteral("select temp_payments.id as pay_id, cash_id, cashlist.factory_number as factory_number,     "
                            "cashlist.registr_number as registr_number,   temp_payments.pay_code, "
                            "temp_payments.pay_refund,temp_payments.pay_dt, workplace.depart, workplace.number, ")
                 + num(m_request.operatorId)
                 + QStringLiteral(
                     " as oper_id,operators.oper_code,temp_payments.pay_source_number, temp_payments.client_account, "
                     "temp_payments.client_phone,temp_payments.pay_attribute,temp_payments.pay_cost/100 as "
                     "pay_cost,format(temp_payments.pay_cost/100,2) as pay_cost_,paytypes.name as pay_name, "
                     "paytypes.attr_field_name, workplace.name as wp_name, "
                     "temp_payments.oper_name,")
                 // The shift's day, not one re-derived from a stored time.
                 + SqlCp1251Literal(m_request.date.toString(QStringLiteral("dd.MM.yyyy")))
                 + QStringLiteral(
                     " as oper_d, temp_payments.client_type,clienttypes.name as cl_name,refundtypes.name as "
                     "ref_name,refundtypes.shortname as ref_shortname,paytypes.account_length,  paytypes.phone_length,  "
                     "paytypes.attr_length,detail_list.show_expand_nominal as show_expand,if(detail_list.show_expand_nominal>0, "
                     "temp_payments.nominal_id, 0) as nominal_id_v,if(detail_list.show_expand_nominal>0, if(nominals.id is not "
                     "null,nominals.nominal, temp_payments.pay_cost), 0)  as nominal_cost_value,nominals.name as "
                     "nominal_name,nominals.nominal as nominal_value from ")
                 + m_source
                 + QStringLiteral(
                     " as temp_payments left join workplace on (workplace.depart = temp_payments.wp_depart    and "
                     "workplace.number "
                     "= temp_payments.wp_number)left join clienttypes on temp_payments.client_type=clienttypes.id left join "
                     "refundtypes on temp_payments.pay_refund=refundtypes.id left join paytypes on "
                     "temp_payments.pay_code=paytypes.code left join operators on operators.id = temp_payments.oper_id  left "
                     "join "
                     "detail_list on detail_list.code = paytypes.code left join nominals on nominals.id = "
                     "temp_payments.nominal_id  "
                     "left join cashlist on (cashlist.id_cash = temp_payments.cash_id and cashlist.wp_depart = "
                     "temp_payments.wp_depart and cashlist.wp_number = temp_payments.wp_number)")
                 + m_where
                 + QStringLiteral(
                     " order by temp_payments.client_type ,paytypes.report_number ,temp_payments.pay_code, nominal_cost_value, "
                     "pay_id"),
             1)
        && ok;

    // Every refund type gets one row of its own so that it is listed with count 0;
    // the count takes that row off again.
    ok = run(m_refunds, QStringLiteral("drop table IF EXISTS tmp"), 0) && ok;
    ok = run(m_refunds, QStringLiteral("create temporary table tmp ( refund int default 0, pay_cost int , pay_nnds int) \n"), 0)
        && ok;
    ok = run(m_refunds, QStringLiteral("insert into tmp select refundtypes.id, 0 ,0 from refundtypes \n"), 0) && ok;
    // Only refund rows are copied; every refund type already has its zero row from the insert
    // before.
    ok = run(m_refunds,
             QStringLiteral("insert into tmp select temp_payments.pay_refund, temp_payments.pay_cost, temp_payments.pay_nnds "
                            "from ")
                 + m_source
                 + QStringLiteral(" as temp_payments left join paytypes on paytypes.code = temp_payments.pay_code left join "
                                  "workplace on (workplace.depart = temp_payments.wp_depart    and workplace.number = "
                                  "temp_payments.wp_number) ")
                 + m_where + QStringLiteral("and temp_payments.pay_refund >0  order by paytypes.significance DESC"),
             0)
        && ok;
    // Example: a refund type with two refunds has 3 rows in tmp, so it is counted as 3 - 1 = 2;
    // its zero row adds nothing to the sum, which includes pay_nnds.
    ok = run(m_refunds,
             QStringLiteral("select refundtypes.name as ref_name,refundtypes.shortname as ref_shortname,count(*)-1 as count, "
                            "sum(pay_cost + pay_nnds)/100 as sum_cost from tmp left join refundtypes on tmp.refund = "
                            "refundtypes.id group by refund"),
             1)
        && ok;

    // One total of pay_cost per client type, in roubles, with refund rows included as stored and
    // pay_nnds left out.
    ok = run(m_byPayType,
             QStringLiteral("select clienttypes.name as cl_name,sum(temp_payments.pay_cost)/100 as "
                            "sum_cost,temp_payments.client_type from ")
                 + m_source + kWorkplaceJoin
                 + QStringLiteral("left join clienttypes on temp_payments.client_type=clienttypes.id ") + m_where
                 + QStringLiteral(" group by temp_payments.client_type  order by temp_payments.client_type"),
             1)
        && ok;
    // Grouped by oper_id, so there is one row per operator; sumOfRows adds them back into the
    // shift's total of non-refund cost plus pay_nnds.
    ok = run(m_plusOnly,
             QStringLiteral("select sum(temp_payments.pay_cost + temp_payments.pay_nnds)/100 as sum_cost from ") + m_source
                 + kWorkplaceJoin + m_where + QStringLiteral("and temp_payments.pay_refund=0  group by temp_payments.oper_id "),
             1)
        && ok;
    // The refund sum is negated here; writeTotals subtracts it from the non-refund total to get
    // the register's total.
    ok = run(m_sumRefs,
             QStringLiteral("select (-1*sum(temp_payments.pay_cost + temp_payments.pay_nnds))/100 as sum_cost from ") + m_source
                 + kWorkplaceJoin + m_where + QStringLiteral("and temp_payments.pay_refund >0 group by temp_payments.oper_id "),
             1)
        && ok;
    return ok;
}

// `open` goes straight to DbExecSQL: the callers pass 1 for statements whose rows are read later
// and 0 for those that only change tables.
bool OperatorReportWriter::run(DbQuery& query, const QString& sql, int open)
{
    if (DbExecSQL(&query, sql, open, 1) == 0)
        return true;
    if (m_error.isEmpty())
        m_error = DbLastError(&query);
    return false;
}

platform::Outcome OperatorReportWriter::Make()
{
    // A report from half its statements would show wrong totals as if they were right.
    if (!prepareSource() || !openResults())
        return platform::Outcome::failed(m_error);
    // The text is cleared only after every statement has run, so a failed report leaves it as it
    // was.
    m_text.Clear();
    // Read once; each register's block takes its rows from this copy in the statement's order, so
    // the grouping order holds within every block.
    const std::vector<PaymentRow> all = ReadEveryRow(m_payments, readPayment);
    for (m_cashOper.first(); !m_cashOper.eof(); m_cashOper.next()) {
        const int cashId = DbGetInt(&m_cashOper, QStringLiteral("cash_id"));
        std::vector<PaymentRow> ofCash;
        for (const PaymentRow& row : all) {
            if (row.cashId == cashId)
                ofCash.push_back(row);
        }
        writeBlock(ofCash);
    }
    return {};
}

// The header takes the register's serial and registration numbers from the block's first payment;
// an empty block prints them blank, from the default row.
void OperatorReportWriter::writeBlock(const std::vector<PaymentRow>& payments)
{
    const OperatorPrinterRow& op = m_request.operatorRow;
    const PaymentRow none;
    const PaymentRow& first = payments.empty() ? none : payments.front();
    put(QStringLiteral("\r\nОТЧЕТ ОПЕРАТОРА ПО ПРИЕМУ ОПЛАТЫ ЗА УСЛУГИ СВЯЗИ\r\n"));
    put(QStringLiteral("\r\nКасса Сер.№ %1 Рег.№ %2").arg(first.factoryNumber, first.registrNumber));
    put(QStringLiteral("\r\nДата приема .................... ") + m_request.date.toString(QStringLiteral("dd.MM.yyyy")));
    put(QStringLiteral("\r\nВремя начала работы ............ ") + m_request.startText);
    put(QStringLiteral("\r\nВремя окончания работы ......... ") + m_request.endText);
    put(QStringLiteral("\r\nТелефонно-телеграфный пункт .... ") + num(m_request.depart));
    put(QStringLiteral("\r\nРабочее место .................. ") + num(m_request.number));
    put(QStringLiteral("\r\nСекция ......................... ") + op.cashSection);
    put(QStringLiteral("\r\nФамилия И.О. ................... ") + op.operName);
    put(QStringLiteral("\r\nЛичный номер ................... ") + op.operCode);
    writePayments(payments);
    writeTotals();
}

// Closes a pay-type block with its total, then the row's date and the signature line with the
// row's operator name.
void OperatorReportWriter::closeBlock(const PaymentRow& row, double total)
{
    put(QStringLiteral("\r\nИтого ................... ") + moneyText(total));
    put(QStringLiteral("\r\n\r\nДата формирования ....... ") + row.operDate);
    put(QStringLiteral("\r\n\r\nПодпись    ______________ /") + row.operName + QStringLiteral("/"));
    // Leaves 12 blanks between the slashes for the checker's name.
    put(QStringLiteral("\r\n\r\nПроверено  ______________ /") + right(QString(), 12) + QStringLiteral("/"));
}

// Prints the rows in the statement's order. A change of client type opens a client heading, and a
// change of pay code opens a pay-type heading with its column header; the starting value -1 makes
// the first row open both. A block closes on a row whose next row has another pay code, or at the
// end, and row numbers then restart at 1.
void OperatorReportWriter::writePayments(const std::vector<PaymentRow>& payments)
{
    int clientType = -1;
    int payCode = -1;
    int nominal = -1;
    int rowNumber = 1;
    double blockTotal = 0;
    double nominalTotal = 0;
    for (std::size_t i = 0; i < payments.size(); ++i) {
        const PaymentRow& row = payments[i];
        // The previous row did not close its block, because its pay code equals this one. Example:
        // pay code 7 under client type 1, followed by pay code 7 under client type 2, closes the
        // block here, before the new client heading.
        if (row.payCode == payCode && row.clientType != clientType && i != 0) {
            // The same pay type under another client type: the block so far closes.
            closeBlock(row, blockTotal);
            blockTotal = 0;
        }
        if (row.clientType != clientType) {
            put(QStringLiteral("\r\n\r\n\r\n") + right(QStringLiteral(" "), 15) + row.clientName + QStringLiteral(":"));
            // Resetting payCode makes the pay-type heading print again under the new client type,
            // even for the same code.
            clientType = row.clientType;
            payCode = -1;
        }
        if (row.payCode != payCode) {
            put(QStringLiteral("\r\n\r\n\r\n") + row.payName);
            put(QStringLiteral("\r\n ТТП ") + right(row.depart, 2) + QStringLiteral("/") + row.number + QStringLiteral("  ")
                + row.operDate);
            put(QStringLiteral("\r\n Nпп  Л/счет      Телефон     Чек        Сумма    ") + row.attrFieldName);
            payCode = row.payCode;
            // Resetting nominal makes the first nominal row under a new pay type print its
            // heading.
            nominal = -1;
        }
        // True only when the pay type expands nominals and the payment has one; other rows get no
        // nominal heading or subtotal.
        const bool byNominal = row.showExpand > 0 && row.nominalId > 0;
        if (byNominal && row.nominalId != nominal) {
            nominalTotal = 0;
            // The price is nominalValue / 100: a stored 50000 prints as 500.00.
            put(QStringLiteral("\r\n ") + left(row.nominalName, 30) + QStringLiteral(" Цена ")
                + moneyText(row.nominalValue / 100));
        }
        // The block total takes the amount as stored (refunds negative); the
        // nominal subtotal adds it as printed.
        double amount = row.cost;
        blockTotal += amount;
        // Example: a refund stored as -150.00 adds -150.00 to the block total, then prints negated
        // as 150.00 beside the refund mark and adds 150.00 to the nominal subtotal.
        if (row.payRefund != 0)
            amount = -amount;
        nominalTotal += amount;
        const QString check = row.sourceNumber > 0 ? num(row.sourceNumber) : kNoCheck;
        const QString mark = row.payRefund != 0 ? row.refundMark : QStringLiteral(" ");
        const QString amountText = right(mark, 2) + QStringLiteral(" ") + moneyText(amount);
        // Column widths: number 3, account 9, phone 9, check 5, and mark plus amount 13. A longer
        // text pushes the later columns to the right.
        put(QStringLiteral("\r\n ") + QString::asprintf("%3d", rowNumber) + QStringLiteral("  ") + right(row.account, 9)
            + QStringLiteral("  ") + right(row.phone, 9) + QStringLiteral(" ") + right(check, 5) + QStringLiteral("  ")
            + right(amountText, 13) + QStringLiteral("   ") + row.attribute);
        ++rowNumber;
        nominal = row.nominalId;

        // The next row decides whether this row ends a nominal group, a pay-type block, or both.
        const PaymentRow* next = i + 1 < payments.size() ? &payments[i + 1] : nullptr;
        if (byNominal && (!next || next->nominalId != row.nominalId))
            put(QStringLiteral("\r\n\r\n Итого по ") + left(row.nominalName, 28) + QStringLiteral(" ")
                + moneyText(nominalTotal, 8) + QStringLiteral("\r\n"));
        if (!next || next->payCode != row.payCode) {
            closeBlock(row, blockTotal);
            rowNumber = 1;
            blockTotal = 0;
        }
    }
}

// Prints a total per client type, then the Z-report breakdown: the non-refund total, the negated
// refund total, each refund type's count and sum, and the register total, plus - refunds. Example:
// non-refund rows of 1000.00 and refund rows summing to -150.00 print 1000.00, 150.00 and 850.00.
void OperatorReportWriter::writeTotals()
{
    put(QStringLiteral("\r\n\r\n\r\n"));
    for (m_byPayType.first(); !m_byPayType.eof(); m_byPayType.next())
        put(QStringLiteral("\r\nТТС от ") + left(clientTypeName(DbGetString(&m_byPayType, QStringLiteral("cl_name"))), 25)
            + QStringLiteral(" ........") + moneyText(DbGetFloat(&m_byPayType, QStringLiteral("sum_cost")), 12));
    const double plus = sumOfRows(m_plusOnly, QStringLiteral("sum_cost"));
    const double refunds = sumOfRows(m_sumRefs, QStringLiteral("sum_cost"));
    put(QStringLiteral("\r\n\r\nРасшифровка Z-отчета ККМ"));
    put(QStringLiteral("\r\n   Всего ................................") + moneyText(plus, 12));
    put(QStringLiteral("\r\n   Сумма возвратов (ВЗ) .................") + moneyText(refunds, 12));
    // One pair of lines per refund type, including types with a count of 0; the stored sum is
    // printed negated.
    for (m_refunds.first(); !m_refunds.eof(); m_refunds.next()) {
        put(QStringLiteral("\r\n      ") + left(DbGetString(&m_refunds, QStringLiteral("ref_name")), 14)
            + QStringLiteral(" .................... ")
            + QString::asprintf("%11d", DbGetInt(&m_refunds, QStringLiteral("count"))));
        put(QStringLiteral("\r\n      На сумму") + left(QStringLiteral(" "), 6) + QStringLiteral(" ....................")
            + moneyText(-DbGetFloat(&m_refunds, QStringLiteral("sum_cost")), 12));
    }
    put(QStringLiteral("\r\n   Итого по кассе .......................") + moneyText(plus - refunds, 12));
    put(QStringLiteral("\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
}

} // namespace

// Returns a default row with `read` false when the statement fails or finds no operator; otherwise
// the fields come from the first row. The workplace join ignores the operator, so the printer
// columns belong to the given depart and number.
OperatorPrinterRow ReadOperatorPrinterRow(DbConnection& connection, int depart, int number, int operatorId)
{
    DbQuery query(&connection);
    const QString sql = QStringLiteral("select DISTINCT operators.name as oper_name,operators.oper_code,operators.cash_section, "
                                       "workplace.printer_type, workplace.printer_index from operators left join workplace on "
                                       "(workplace.depart = ")
        + num(depart) + QStringLiteral("    and workplace.number = ") + num(number) + QStringLiteral(") where (operators.id = ")
        + num(operatorId) + QStringLiteral(")");
    OperatorPrinterRow row;
    if (DbExecSQL(&query, sql, 1, 0) != 0 || query.isEmpty())
        return row;
    row.read = true;
    row.operName = DbGetString(&query, QStringLiteral("oper_name"));
    row.operCode = DbGetString(&query, QStringLiteral("oper_code"));
    row.cashSection = DbGetString(&query, QStringLiteral("cash_section"));
    row.printerType = DbGetInt(&query, QStringLiteral("printer_type"));
    row.printerIndex = DbGetInt(&query, QStringLiteral("printer_index"));
    return row;
}

// Each call uses a fresh writer, so the queries and error text belong to that call alone. The
// temporary tables it creates stay on the connection until the next report drops them or the
// session ends.
platform::Outcome MakeOperatorReport(DbConnection& connection, const OperatorReportRequest& request, ReportText& text)
{
    return OperatorReportWriter(connection, request, text).Make();
}

} // namespace workstation
