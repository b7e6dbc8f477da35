/*
 * Builds the SQL texts of the payments list and its panels; nothing here touches the database.
 * shiftCondition restricts both the list and the totals to one shift. The count of payments to
 * send comes from a stored statement in which the workplace parameters are replaced by literals.
 * Caption and TotalsPanels turn the selection and the sums into the window's texts.
 */
#include "workstation/payments/paymentslistsql.h"
#include "workstation/core/db/officetime.h"
#include "workstation/core/db/shiftpayments.h"

#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/money/moneytext.h"

#include <QStringList>

#include <algorithm>

namespace workstation::payslist {

namespace {

// The list's design lines, joined with no separator.
const char* const kBaseLines[] = {
    " select",
    " t1.id,",
    " t1.pay_code,",
    " t1.id_child_refund,",
    " t2.name,",
    " t2.short_name,",
    " t1.oper_name,",
    " if(LENGTH(t1.client_phone)>=7,",
    "   concat(mid(t1.client_phone,1,4),'-', mid(t1.client_phone,5,LENGTH(t1.client_phone)-4)),",
    "   concat(mid(t1.client_phone,1,2),'-', mid(t1.client_phone,3,2),'-', mid(t1.client_phone,5,2))",
    " ) as phone,",
    " t1.client_phone,",
    " t1.client_account,",
    "  trim(t1.client_name) as fio,",
    " concat_ws(' ',t2.attr_prefix, t1.pay_attribute) as attrib,",
    " t1.pay_cost as cost,",
    " t1.pay_cost/100 as see_cost,",
    " t1.pay_nnds,",
    " t1.pay_nnds/100 as see_nnds,",
    " t4.name as name_source,",
    " case when t1.pay_source_number < 0 then NULL else concat(t4.short_doc_name,' ', t1.pay_source_number) end   as "
    "doc_name,",
    " t1.pay_source,",
    " t1.pay_dt+interval t6.time_offset hour as pay_dt,",
    " t1.pay_refund,",
    " t5.name as ref_name,",
    " t1.client_type,",
    " t3.short_name as client_name,",
    " t1.pay_source_number,",
    " t1.pay_attribute,",
    " t2.check_type,",
    " t2.print_on_check,",
    " t2.attr_field_name,",
    " t1.client_session_id as seans,",
    " t1.client_wp_number,",
    " t1.nominal_id,",
    "if(PAY_SOURCE_NUMBER IS NOT NULL AND PAY_SOURCE_NUMBER !=-1",
    " AND PAY_CODE !=0 AND (PAY_REFUND=0 OR PAY_REFUND=2),",
    " if(t1.ext1_id IS NOT NULL, 'Отправлен', 'В очереди'),'') as ext_status,",
    " t1.cash_get",
    " from",
    " payments as t1",
    " left join paytypes as t2 on t1.pay_code=t2.code",
    " left join clienttypes as t3 on t1.client_type=t3.id",
    " left join paysource as t4 on t1.pay_source=t4.id",
    " left join refundtypes as t5 on t1.pay_refund=t5.id,",
    " config as t6",
};

// A refund counts once its receipt is printed, as a payment does: one the register
// refused has paid nothing back.
const char kTotalsHead[]
    = "  sum(if(pay_code != 0 and pay_refund = 0 and pay_source_number>0 and pay_source<3, 1, 0)) as pays, "
      " sum(if(pay_code != 0 and pay_refund = 0 and pay_source_number>0 and pay_source<3, pay_cost + pay_nnds, 0)) as "
      "pays_sum, "
      " sum(if(pay_code != 0 and pay_refund = 0 and pay_source_number>0 and pay_source>2, 1, 0)) as pays_beznal, "
      " sum(if(pay_code != 0 and pay_refund = 0 and pay_source_number>0 and pay_source>2, pay_cost + pay_nnds, 0)) as "
      "pays_sum_beznal, "
      " sum(if(pay_refund != 0 and pay_code != 0 and pay_source_number>0 and pay_source<3, 1, 0)) as refunds, "
      " sum(if(pay_refund != 0 and pay_code != 0 and pay_source_number>0 and pay_source<3, abs(pay_cost + pay_nnds), 0)) as "
      "refund_sum, "
      " sum(if(pay_refund != 0 and pay_code != 0 and pay_source_number>0 and pay_source>2, 1, 0)) as refunds_beznal, "
      " sum(if(pay_refund != 0 and pay_code != 0 and pay_source_number>0 and pay_source>2, abs(pay_cost + pay_nnds), 0)) as "
      "refund_sum_beznal, ";

// A known register (cashId not 0) hands the condition to ShiftPaymentsSql. Otherwise the shift
// number, the workplace and the office day of dateKey are used; dateKey is read as yyyyMMdd.
// `separator` follows each " and ", and the totals pass a space there.
QString shiftCondition(const ShiftSelection& shift, const WorkplaceKey& workplace, const QString& separator)
{
    if (shift.cashId != 0)
        return ShiftPaymentsSql({}, shift.cashId, workplace.depart, workplace.number, shift.number);
    return QStringLiteral("smena_number = ") + QString::number(shift.number) + QStringLiteral(" and ") + separator
        + QStringLiteral("wp_depart = ") + QString::number(workplace.depart) + QStringLiteral(" and ") + separator
        + QStringLiteral("wp_number = ") + QString::number(workplace.number) + QStringLiteral(" and ")
        + OfficeDayRangeSql(QStringLiteral("oper_dt"), QDate::fromString(shift.dateKey, QStringLiteral("yyyyMMdd")));
}

// The positions of `name` as a parameter (":name" not followed by a name
// character) outside quoted texts.
QList<qsizetype> parameterPositions(const QString& text, const QString& name)
{
    QList<qsizetype> found;
    QChar quote;
    // `quote` holds the open quote character. Inside quotes a backslash skips the next character,
    // and only the same quote character closes them.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            continue;
        }
        // The comparison ignores case, so ":WP_DEPART" matches. A colon near the end gives a
        // shorter mid(), which fails the comparison.
        if (c != QLatin1Char(':') || text.mid(i + 1, name.size()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype end = i + 1 + name.size();
        // A following letter, digit or '_' rejects the match, so ":wp_number2" is not
        // ":wp_number". Example: "a=:wp_depart and b=':wp_number'" gives one position for
        // wp_depart and none for wp_number.
        if (end < text.size() && (text.at(end).isLetterOrNumber() || text.at(end) == QLatin1Char('_')))
            continue;
        found.append(i);
    }
    return found;
}

} // namespace

QString BaseListSql()
{
    QString sql;
    // Joined as they are, with no separator; each line carries its own leading space or trailing
    // comma.
    for (const char* line : kBaseLines)
        sql += QString::fromUtf8(line);
    return sql;
}

QString ListSql(const ShiftSelection& shift, const WorkplaceKey& workplace)
{
    // The pay_dt order is what makes the core's last() land on the newest payment.
    return BaseListSql() + QStringLiteral(" where ") + shiftCondition(shift, workplace, {}) + QStringLiteral(" order by pay_dt");
}

QString TotalsSql(const ShiftSelection& shift, const WorkplaceKey& workplace, const QString& iccDatabase)
{
    QString sql;
    if (!iccDatabase.isEmpty()) {
        // With the Internet-centre database, advances count only for sessions whose active flag is
        // above 0. in_cash_sum then takes payments only when client_session_id is 0.
        sql = QStringLiteral(" select  sum(if((pay_code = 0)and(pay_cost>0)and(ic_session.active>0), 1, 0)) as avanses, "
                             " sum(if((pay_code = 0)and(ic_session.active>0), pay_cost + pay_nnds, 0)) as avanses_sum, ")
            + QString::fromUtf8(kTotalsHead)
            + QStringLiteral(" sum(if((pay_code = 0)or(pay_code != 0 and pay_refund = 0 and client_session_id=0), "
                             "pay_cost + pay_nnds, 0)) as in_cash_sum from payments left join ")
            + quoteIdentifier(iccDatabase) + QStringLiteral(".ic_session on ic_session.id = payments.client_session_id");
    } else {
        sql = QStringLiteral(" select  sum(if((pay_code = 0)and(pay_cost>0), 1, 0)) as avanses, "
                             " sum(if((pay_code = 0), pay_cost + pay_nnds, 0)) as avanses_sum, ")
            + QString::fromUtf8(kTotalsHead)
            + QStringLiteral(" sum(if((pay_code = 0)or(pay_code != 0 and pay_refund = 0), pay_cost + pay_nnds, 0)) as "
                             "in_cash_sum from payments");
    }
    // The space separator is passed here.
    return sql + QStringLiteral(" where ") + shiftCondition(shift, workplace, QStringLiteral(" "));
}

QString Caption(const ShiftSelection& shift, int currentShiftNumber)
{
    // Only the shift numbers are compared.
    if (shift.number == currentShiftNumber)
        return QStringLiteral("Просмотр платежей за текущую смену");
    const QString caption = QStringLiteral("Просмотр платежей за ") + shift.displayDate;
    // A shift whose operator is not known is not shown with a dangling ", оператор".
    return shift.operName.trimmed().isEmpty() ? caption : caption + QStringLiteral(", оператор ") + shift.operName;
}

std::array<QString, 4> TotalsPanels(const ShiftTotals& t)
{
    // Example: count 3 with sum 150000 gives "3 = " followed by formatRoubles(150000).
    const auto pair = [](std::int64_t count, std::int64_t sum) {
        return QString::number(count) + QStringLiteral(" = ") + formatRoubles(sum);
    };
    return {QStringLiteral("Авансы: ") + pair(t.avanses, t.avansesSum),
            QStringLiteral("Платежи: нал. ") + pair(t.pays, t.paysSum) + QStringLiteral(";  безнал. ")
                + pair(t.paysBeznal, t.paysSumBeznal),
            QStringLiteral("Возвраты: нал. ") + pair(t.refunds, t.refundSum) + QStringLiteral("; безнал. ")
                + pair(t.refundsBeznal, t.refundSumBeznal),
            QStringLiteral("Касса: ") + formatRoubles(t.avansesSum + t.paysSum - t.refundSum)};
}

QString CountSql(const QString& storedText, const WorkplaceKey& workplace)
{
    const QString depart = QStringLiteral("wp_depart");
    const QString number = QStringLiteral("wp_number");
    const QList<qsizetype> departAt = parameterPositions(storedText, depart);
    const QList<qsizetype> numberAt = parameterPositions(storedText, number);
    // Both parameters are required; a text missing either gives an empty statement.
    if (departAt.isEmpty() || numberAt.isEmpty())
        return {};
    struct Hit {
        qsizetype at;
        qsizetype length;
        QString value;
    };
    QList<Hit> hits;
    for (qsizetype at : departAt)
        hits.append({at, depart.size() + 1, QString::number(workplace.depart)});
    for (qsizetype at : numberAt)
        hits.append({at, number.size() + 1, QString::number(workplace.number)});
    // Replacing from the highest position down keeps the earlier positions valid. Example: depart
    // at 10 and number at 30 are replaced at 30 first, then at 10.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.at > b.at; });
    QString text = storedText;
    for (const Hit& hit : hits)
        text.replace(hit.at, hit.length, hit.value);
    // The stored text follows the count directly as the rest of the statement.
    return QStringLiteral("SELECT COUNT(*) AS count ") + text;
}

} // namespace workstation::payslist
