/*
 * Builds the plain-text income and statistics sheet for outgoing telegrams over a date range.
 * BuildTlgStatSheet first runs a charged-telegram union query, whose rows TariffedWalk folds into
 * client blocks with region groups. It then runs three temp-table sequences for untariffed
 * telegrams (split by transmission type, and plain) and annulled ones, then reads the office date.
 * All of this goes through one StatementRunner: after its first failed statement every later
 * statement is skipped, and the whole sheet becomes nullopt. A single StatTotals collects counts
 * and sums from every section for the section headers and the grand total. Lines are joined with
 * CRLF.
 */
#include "workstation/telegrams/stat/tlgstat.h"
#include "workstation/core/db/officetime.h"

#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/telegrams/services/tlgsql.h"
#include "workstation/telegrams/stat/tlgstatlines.h"

#include <vector>

namespace workstation {

namespace {

// A row whose trans_type equals this is counted and labelled as urgent; every other value counts
// as ordinary.
constexpr int kUrgent = 2;
// Replaces the region name for rows whose is_mtlg is non-zero, so all international rows of a
// client share one group line.
const QString kInternationalGroup = QStringLiteral("Дальнее зарубежье");

// One failing statement stops the sheet: zeros would read as a quiet period.
class StatementRunner {
public:
    // Every statement runs on this one query over the telegram connection. MySQL temporary tables
    // belong to the session, so a table created by one statement is visible to the next.
    explicit StatementRunner(DbConnection& tlg)
        : m_query(&tlg)
    {
    }
    // open true means the statement returns rows, and the query is left on the first of them.
    // After the first failure this returns false without executing, and the error text of that
    // first failure is kept.
    bool run(const QString& sql, bool open)
    {
        if (m_failed)
            return false;
        if (DbExecSQL(&m_query, sql, open ? 1 : 0, 1) != 0) {
            m_failed = true;
            m_error = DbLastError(&m_query);
            return false;
        }
        if (open)
            m_query.first();
        return true;
    }
    // Only the last statement is opened. For example, drop, create, replace, select opens only the
    // select, whose rows the caller then reads through query().
    bool runAll(const std::vector<QString>& statements)
    {
        for (std::size_t i = 0; i < statements.size(); ++i)
            if (!run(statements[i], i + 1 == statements.size()))
                return false;
        return true;
    }
    DbQuery& query() { return m_query; }
    bool failed() const { return m_failed; }
    const QString& error() const { return m_error; }

private:
    DbQuery m_query;
    bool m_failed = false;
    QString m_error;
};

// Reads the column as text and converts it; empty, NULL or non-numeric text yields 0 rather than
// an error.
qint64 statNumber(const DbQuery& q, const char* name)
{
    return DbGetString(&q, QString::fromLatin1(name)).toLongLong();
}

// total counts telegrams of all three sections: tariffed, untariffed and annulled.
struct StatTotals {
    qint64 tariffedCount = 0;
    qint64 tariffedSum = 0;
    qint64 tariffedVat = 0;
    qint64 untariffedCount = 0;
    qint64 annulledCount = 0;
    qint64 total = 0;
};

// Client blocks of the charged telegrams, walking the union in its order.
class TariffedWalk {
public:
    // Keeps a reference to the caller's totals, so these must outlive the walk.
    explicit TariffedWalk(StatTotals& totals)
        : m_totals(totals)
    {
    }

    // Relies on the union's order by t_client, is_mtlg, mregion, trans_type. A new client closes
    // the open group and the client block; a new region or international flag closes only the
    // group. For example, rows (c1,r1,ordinary), (c1,r1,urgent), (c1,r2,ordinary),
    // (c2,r1,ordinary) give c1 with groups r1 (two rows summed) and r2, a blank line, then c2.
    void row(const DbQuery& q)
    {
        const QString client = DbGetString(&q, QStringLiteral("t_client"));
        const QString region = DbGetString(&q, QStringLiteral("mregion"));
        const QString international = DbGetString(&q, QStringLiteral("is_mtlg"));
        // On the first row nothing is open, so closeGroup and closeClient do nothing and only the
        // new block is opened.
        if (!m_clientOpen || client != m_client) {
            closeGroup();
            if (m_clientOpen) {
                closeClient();
                // The blank line goes between client blocks only, never after the last one.
                m_blocks += QStringLiteral("\r\n");
            }
            m_clientOpen = true;
            m_client = client;
            m_clientName = DbGetString(&q, QStringLiteral("client_name"));
            // The client's counters restart. Region lines are buffered because they print under
            // the client header, which needs the client totals first.
            m_count = m_sum = m_vat = m_urgentCount = m_urgentSum = 0;
            m_regionLines.clear();
        }
        if (!m_groupOpen || region != m_groupRegion || international != m_groupInternational) {
            closeGroup();
            m_groupOpen = true;
            m_groupRegion = region;
            m_groupInternational = international;
            // For international rows the union supplies mregion 1 and an empty region name, so the
            // fixed group name is used instead.
            m_groupName = international.toInt() != 0 ? kInternationalGroup : DbGetString(&q, QStringLiteral("region_name"));
            m_groupCount = m_groupSum = 0;
        }
        const qint64 count = statNumber(q, "tlg_count");
        const qint64 sum = statNumber(q, "tlg_sum");
        const qint64 vat = statNumber(q, "tlg_nds");
        m_count += count;
        m_sum += sum;
        m_vat += vat;
        m_groupCount += count;
        m_groupSum += sum;
        m_totals.tariffedCount += count;
        m_totals.tariffedSum += sum;
        m_totals.tariffedVat += vat;
        // The union's padding rows add 0 here, so they make every client and region appear without
        // changing any number.
        m_totals.total += count;
        // The urgent figures are a subtotal of the same client's count and sum, not an extra
        // amount.
        if (DbGetInt(&q, QStringLiteral("trans_type")) == kUrgent) {
            m_urgentCount += count;
            m_urgentSum += sum;
        }
    }

    // Must be called after the last row to flush the open group and client; with no rows it
    // returns an empty string.
    QString finish()
    {
        closeGroup();
        if (m_clientOpen)
            closeClient();
        return m_blocks;
    }

private:
    void closeGroup()
    {
        if (!m_groupOpen)
            return;
        // Written to the client's buffered region lines, not to the blocks, so the group appears
        // after the client header.
        FormatStatCountLine(m_regionLines, QStringLiteral("  ") + m_groupName, m_groupCount, QString(), m_groupSum);
        m_groupOpen = false;
    }

    void closeClient()
    {
        // Block order: client header with count and sum, a VAT line only when non-zero, the region
        // groups, then the urgent line, which prints even at zero.
        FormatStatCountLine(m_blocks, QStringLiteral("От ") + m_clientName, m_count, QStringLiteral("Сумма"), m_sum);
        if (m_vat != 0)
            FormatStatVatLine(m_blocks, QString(), QStringLiteral("НДС"), m_vat);
        m_blocks += m_regionLines;
        FormatStatCountLine(m_blocks, QStringLiteral("  Срочные"), m_urgentCount, QString(), m_urgentSum);
    }

    StatTotals& m_totals;
    QString m_blocks;
    bool m_clientOpen = false;
    QString m_client;
    QString m_clientName;
    qint64 m_count = 0, m_sum = 0, m_vat = 0, m_urgentCount = 0, m_urgentSum = 0;
    QString m_regionLines;
    bool m_groupOpen = false;
    QString m_groupRegion;
    QString m_groupInternational;
    QString m_groupName;
    qint64 m_groupCount = 0, m_groupSum = 0;
};

// Counts untariffed telegrams of types flagged for a split by transmission type. A temp table is
// seeded with a zero row for each such type, once for trans_type 1 and once for 2. Period counts
// and word sums then overwrite these seeds through the unique key (t_vtlg, trans_type), so every
// type shows both lines even when its count is zero. Returns an empty string when any statement
// fails.
QString splitUntariffed(StatementRunner& db, const QString& period, StatTotals& totals)
{
    const QString columns = QStringLiteral("tlg_type.devide_by_transtype_in_stat,%1 as trans_type,tlg_type.name as "
                                           "tlg_type_name,0 as words  from tlg_type where tlg_type.cash=0 and "
                                           "tlg_type.devide_by_transtype_in_stat>0");
    // %1 in the column list takes the trans_type literal: arg(1) seeds one value and arg(2) the
    // other.
    const QString zeros = QStringLiteral("select  tlg_type.id as t_vtlg,0 as tlg_count,") + columns;
    if (!db.runAll(
            {QStringLiteral("drop table if exists temp_UnPaidTlg"),
             QStringLiteral("CREATE TEMPORARY TABLE temp_UnPaidTlg(unique key(t_vtlg,trans_type)) ENGINE=MyISAM ") + zeros.arg(1),
             QStringLiteral("replace into temp_UnPaidTlg  ") + zeros.arg(2),
             QStringLiteral("replace into temp_UnPaidTlg select  tlg.t_vtlg as t_vtlg,count(*) as "
                            "tlg_count,tlg_type.devide_by_transtype_in_stat,trans_type,tlg_type.name as "
                            "tlg_type_name,sum(tlg.words) as words  from tlg left join tlg_type on tlg_type.id = "
                            "tlg.t_vtlg where direct =0 and tlg_type.cash=0 and "
                            "tlg_type.devide_by_transtype_in_stat>0 and refund = 0")
                 + period + QStringLiteral(" group by tlg.t_vtlg,trans_type"),
             QStringLiteral("select * from temp_UnPaidTlg order by t_vtlg,trans_type")}))
        return {};
    DbQuery& q = db.query();
    QString lines;
    // The outer loop starts one type block; the inner loop consumes every row with the same
    // t_vtlg. The code pairs valueAt(row) with setRecNo(row + 1) so the current record matches the
    // scanned row.
    for (int row = 0; row < q.recordCount();) {
        const QString type = q.valueAt(row, q.fieldIndex(QStringLiteral("t_vtlg")));
        QString rows;
        qint64 typeCount = 0;
        q.setRecNo(row + 1);
        // The type name is taken from the first row of the block.
        const QString typeName = DbGetString(&q, QStringLiteral("tlg_type_name"));
        for (; row < q.recordCount() && q.valueAt(row, q.fieldIndex(QStringLiteral("t_vtlg"))) == type; ++row) {
            q.setRecNo(row + 1);
            const qint64 count = statNumber(q, "tlg_count");
            typeCount += count;
            // Any trans_type other than the urgent value is labelled ordinary.
            FormatStatTextLine(rows,
                               DbGetInt(&q, QStringLiteral("trans_type")) == kUrgent ? QStringLiteral("    срочные")
                                                                                     : QStringLiteral("    обыкновенные"),
                               QString::number(count), QString::number(statNumber(q, "words")));
        }
        totals.untariffedCount += typeCount;
        totals.total += typeCount;
        // The type header is written after its rows are scanned, because it needs their summed
        // count; the rows are appended beneath it.
        FormatStatTextLine(lines, QStringLiteral("  ") + typeName, QString::number(typeCount), QStringLiteral("Количество слов"));
        lines += rows;
    }
    return lines;
}

// Counts untariffed telegrams of types without the transmission-type split, one line per type.
// Seeding a zero row per type through the unique key on t_vtlg lists every such type even when
// none was sent. The final select has no order by, so lines follow the table's row order.
QString plainUntariffed(StatementRunner& db, const QString& period, StatTotals& totals)
{
    if (!db.runAll({QStringLiteral("drop table if exists temp_UnPaidTlg"),
                    QStringLiteral("CREATE TEMPORARY TABLE temp_UnPaidTlg(unique key(t_vtlg)) ENGINE=MyISAM select  "
                                   "tlg_type.id as t_vtlg,0 as tlg_count,tlg_type.devide_by_transtype_in_stat,tlg_type.name "
                                   "as tlg_type_name,0 as words  from tlg_type where tlg_type.cash=0 and "
                                   "tlg_type.devide_by_transtype_in_stat<=0"),
                    QStringLiteral("replace into temp_UnPaidTlg select  tlg.t_vtlg as t_vtlg,count(*) as "
                                   "tlg_count,tlg_type.devide_by_transtype_in_stat,tlg_type.name as tlg_type_name,tlg.words as "
                                   "words  from tlg left join tlg_type on tlg_type.id = tlg.t_vtlg where direct =0 and "
                                   "tlg_type.cash=0 and tlg_type.devide_by_transtype_in_stat<=0 and refund=0")
                        + period + QStringLiteral(" group by tlg.t_vtlg"),
                    QStringLiteral("select * from temp_UnPaidTlg")}))
        return {};
    // This reuses the temp_UnPaidTlg name from the split step; that is why its sequence starts
    // with a drop.
    DbQuery& q = db.query();
    QString lines;
    for (q.first(); !q.eof(); q.next()) {
        const qint64 count = statNumber(q, "tlg_count");
        totals.untariffedCount += count;
        totals.total += count;
        FormatStatTextLine(lines, QStringLiteral("  ") + DbGetString(&q, QStringLiteral("tlg_type_name")), QString::number(count),
                           QString());
    }
    return lines;
}

// Counts refunded (annulled) telegrams grouped by their type's cash value, seeded with a zero row
// for each distinct cash value. Ordering by cash descending lists charged values before cash 0.
QString annulled(StatementRunner& db, const QString& period, StatTotals& totals)
{
    if (!db.runAll({QStringLiteral("drop table if exists temp_AnnulTlg"),
                    QStringLiteral("CREATE TEMPORARY TABLE temp_AnnulTlg(unique key(cash)) ENGINE=MyISAM select  "
                                   "tlg_type.cash as cash,0 as tlg_count,0 as summa from tlg_type group by cash"),
                    QStringLiteral("replace temp_AnnulTlg select  tlg_type.cash as cash,count(*) as tlg_count,sum(summa) as "
                                   "summa from tlg left join tlg_type on tlg_type.id = tlg.t_vtlg where direct =0 and "
                                   "refund>0")
                        + period + QStringLiteral(" group by tlg_type.cash"),
                    QStringLiteral("select * from temp_AnnulTlg order by cash desc")}))
        return {};
    DbQuery& q = db.query();
    QString lines;
    for (q.first(); !q.eof(); q.next()) {
        const qint64 count = statNumber(q, "tlg_count");
        totals.annulledCount += count;
        totals.total += count;
        // Any non-zero cash value gets the tariffed label with a rouble sum. Each distinct value
        // is its own row, so cash values 0, 1 and 2 would give two tariffed lines.
        if (DbGetInt(&q, QStringLiteral("cash")) != 0)
            FormatStatTextLine(lines, QStringLiteral("  Тарифицируемые"), QString::number(count),
                               QStringLiteral("Сумма ") + formatRoubles(statNumber(q, "summa"), kStatRoubleWidth));
        else
            FormatStatTextLine(lines, QStringLiteral("  Нетарифицируемые"), QString::number(count), QString());
    }
    return lines;
}

} // namespace

// The result starts with " and " so it can be appended to a WHERE clause. The end date plus one
// day is the exclusive bound, so the whole last day counts: 01.03 to 31.03 becomes "from 01.03"
// and "before 01.04" on office time.
QString TlgStatPeriodSql(QDate begin, QDate end, const QString& mainDatabase)
{
    const QString column = QStringLiteral("tlg.datetime_send");
    return QStringLiteral(" and ") + OfficeFromDaySql(column, begin, mainDatabase) + QStringLiteral(" and ")
        + OfficeBeforeDaySql(column, end.addDays(1), mainDatabase);
}

// Returns an empty string when the main database name is not accepted as an SQL identifier.
// Otherwise it builds four union parts. The first holds domestic charged rows grouped by client,
// region and trans_type. The second adds zero rows for every client with use_in_tlg > 0 crossed
// with every region. The third holds international charged rows, joined through the mregion table
// instead of region, with mregion reported as 1. The fourth adds zero international rows per
// client. The final order is the one TariffedWalk depends on.
QString TlgStatTariffedSql(const QString& mainDatabase, const QString& period)
{
    const std::optional<QString> m = SqlIdentifier(mainDatabase);
    if (!m)
        return {};
    // The sum uses the payment's cost when a payment row is joined and the telegram's own summa
    // otherwise. VAT is taken only from payments, so it is 0 without one.
    const QString sums = QStringLiteral(
        "count(*) as tlg_count,trans_type,sum(if(payments.id is null, summa , payments.pay_cost)) as tlg_sum "
        ",sum(if(payments.pay_nnds is null,0, payments.pay_nnds)) as tlg_nds ,category.is_mtlg from tlg left join ");
    const QString joins = QStringLiteral(".payments on payments.id = tlg.payment_id left join %1 on %1.id = tlg.mregion left "
                                         "join tlg_type on tlg_type.id = tlg.t_vtlg left join ");
    const QString where = QStringLiteral(".clienttypes on clienttypes.id = tlg.t_client left join category on "
                                         "category.id=tlg.category where direct =0 and tlg_type.cash>0 and refund =0 and "
                                         "category.is_mtlg");
    // The *m prefix qualifies payments and clienttypes with the main database. The region tables,
    // tlg_type and category are used unqualified from the telegram connection's database.
    return QStringLiteral("(select tlg.t_client, clienttypes.name as client_name ,mregion,region.name as region_name ,") + sums
        + *m + joins.arg(QStringLiteral("region")) + *m + where + QStringLiteral("=0") + period
        + QStringLiteral(" group by t_client, mregion, trans_type) union ALL (select clienttypes.id ,clienttypes.name as "
                         "client_name,region.id,region.name as region_name ,0 as tlg_count,1,0 as tlg_sum ,0 as tlg_nds ,0 as "
                         "is_mtlg  from region, ")
        + *m
        + QStringLiteral(".clienttypes where clienttypes.use_in_tlg >0) union ALL(select tlg.t_client, clienttypes.name as "
                         "client_name ,1 as mregion,'' as region_name ,")
        + sums + *m + joins.arg(QStringLiteral("mregion")) + *m + where + QStringLiteral("<>0") + period
        + QStringLiteral(" group by t_client, mregion, trans_type) union ALL (select clienttypes.id ,clienttypes.name as "
                         "client_name,1 as id,'' as region_name ,0 as tlg_count,1,0 as tlg_sum ,0 as tlg_nds ,1 as is_mtlg  "
                         "from ")
        + *m + QStringLiteral(".clienttypes where clienttypes.use_in_tlg >0) order by t_client, is_mtlg, mregion, trans_type");
}

// Sections run in a fixed order on one runner: tariffed, split, plain, annulled, then the date.
// Once a step fails, every later step is skipped. error is written only on failure and is left
// untouched on success.
std::optional<QString> BuildTlgStatSheet(DbConnection& tlg, const TlgStatRequest& r, QString* error)
{
    const QString period = TlgStatPeriodSql(r.begin, r.end, r.mainDatabase);
    const QString tariffedSql = TlgStatTariffedSql(r.mainDatabase, period);
    if (tariffedSql.isEmpty()) {
        if (error)
            *error = QStringLiteral("no main database name");
        return std::nullopt;
    }
    StatementRunner db(tlg);
    StatTotals totals;
    TariffedWalk walk(totals);
    // If the union fails, the walk gets no rows and finish returns empty. The failure itself
    // surfaces at the failed() check below.
    if (db.run(tariffedSql, true))
        for (DbQuery& q = db.query(); !q.eof(); q.next())
            walk.row(q);
    const QString blocks = walk.finish();
    const QString split = splitUntariffed(db, period, totals);
    const QString plain = plainUntariffed(db, period, totals);
    const QString annulledLines = annulled(db, period, totals);
    QString currentDate;
    if (db.run(QStringLiteral("select date_format(") + OfficeNowSql(r.mainDatabase)
                   + QStringLiteral(", '%d.%m.%Y') as currentdate"),
               true))
        currentDate = DbGetString(&db.query(), QStringLiteral("currentdate"));
    // One check after all steps is enough because the runner's failed flag never resets.
    if (db.failed()) {
        if (error)
            *error = db.error();
        return std::nullopt;
    }

    QString tariffed = QStringLiteral("\r\n\r\n  ТАРИФИЦИРУЕМЫЕ ТЕЛЕГРАММЫ");
    // The section header carries the totals summed over all client blocks.
    FormatStatCountLine(tariffed, QStringLiteral("Количество"), totals.tariffedCount, QStringLiteral("Cумма"),
                        totals.tariffedSum);
    // The total's VAT line is there even at zero.
    tariffed += QStringLiteral("\r\n") + QString(36, QLatin1Char(' '))
        + QStringLiteral("НДС").rightJustified(12, QLatin1Char(' ')) + formatRoubles(totals.tariffedVat, kStatRoubleWidth)
        + QStringLiteral("\r\n    В том числе:") + blocks;

    QString untariffed = QStringLiteral("\r\n\r\n  НЕТАРИФИЦИРУЕМЫЕ ТЕЛЕГРАММЫ");
    FormatStatTextLine(untariffed, QStringLiteral("Количество"), QString::number(totals.untariffedCount), QString());
    untariffed += QStringLiteral("\r\n    По видам телеграмм:") + split + plain;

    QString annulledSection = QStringLiteral("\r\n\r\n  АННУЛИРОВАННЫЕ ТЕЛЕГРАММЫ");
    FormatStatTextLine(annulledSection, QStringLiteral("Количество"), QString::number(totals.annulledCount), QString());
    annulledSection += QStringLiteral("\r\n    В том числе:") + annulledLines;

    // The signature line below pads the inspector's blank with spaces to the operator name's
    // length, so both closing slashes line up.
    const QString dmy = QStringLiteral("dd.MM.yyyy");
    // The grand total printed here is totals.total, the sum of the tariffed, untariffed and
    // annulled counts gathered above.
    return QStringLiteral("ДОХОДЫ И СТАТИСТИЧЕСКИЕ ДАННЫЕ ПО ИСХОДЯЩИМ ТЕЛЕГРАММАМ\r\n\r\nТелефонно-телеграфный пункт .... ")
        + QString::number(r.depart) + QStringLiteral("\r\nРабочее место .................. ") + QString::number(r.number)
        + QStringLiteral("\r\nНачало периода ................. ") + r.begin.toString(dmy)
        + QStringLiteral("\r\nКонец периода .................. ") + r.end.toString(dmy)
        + QStringLiteral("\r\nВСЕГО ИСХОДЯЩИХ ................ ") + QString::number(totals.total) + tariffed + untariffed
        + annulledSection + QStringLiteral("\r\n\r\nДата формирования ") + currentDate
        + QStringLiteral("\r\n\r\nПодпись    ______________ /") + r.operName + QStringLiteral("/")
        + QStringLiteral("\r\n\r\nПроверено  ______________ /") + QString(r.operName.size(), QLatin1Char(' '))
        + QStringLiteral("/");
}

} // namespace workstation
