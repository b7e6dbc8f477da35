/*
 * Finds a destination's tariff region, names the value column and loads the tariff rows.
 * GetToPayment then prices a telegram by walking those rows in order. RowApplies filters rows by
 * grade. AddCost adds to the base or the extra sum, appends grid rows and builds cost columns. The
 * shared handoff keeps the last per-word cost, which a later minimum row reads, and it outlives
 * one reckoning. Row order matters because the minimum and percent rows act on the base summed so
 * far.
 */
#include "workstation/telegrams/tariff/tlgtariff.h"

#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/telegrams/services/tlgsql.h"

namespace workstation {

namespace {

// Grade 0 or below always applies, 1 to 98 name a service mark, and any grade above is matched
// through the row's id.
constexpr int kAlwaysGrade = 0;
constexpr int kLastMarkGrade = 98;
// Percent values are in hundredths of a percent, so 10000 is 100%. A value of 2000 on a base of
// 5000 kopecks gives 1000.
constexpr qint64 kPercentScale = 10000;

enum Formula { kPerWord = 1, kMinimum = 2, kFixed = 3, kPercentOfBase = 4 };

qint64 rowInt(const DbQuery& q, const QString& field)
{
    return DbGetInt(&q, field);
}

} // namespace

std::optional<TariffRegion> GetTariffData(DbQuery& query, const QString& index)
{
    constexpr int kHubIndexLength = 3;
    const QString sql = QStringLiteral("select hub_ind.*,country.name as country_name,country.region as region,region.name as "
                                       "region_name from hub_ind left join country ON country.id = hub_ind.country left join "
                                       "region ON region.id = country.region where hub_ind.hub_index= ")
        + SqlCp1251Literal(index.left(kHubIndexLength));
    // A failed query, an index with no row and a region of 0 all give nothing.
    if (DbExecSQL(&query, sql, 1, 1) != 0 || query.isEmpty())
        return std::nullopt;
    query.first();
    TariffRegion r;
    r.region = DbGetInt(&query, QStringLiteral("region"));
    if (r.region == 0)
        return std::nullopt;
    r.country = DbGetInt(&query, QStringLiteral("country"));
    r.countryName = DbGetString(&query, QStringLiteral("country_name"));
    r.regionName = DbGetString(&query, QStringLiteral("region_name"));
    r.homeRegion = r.region == 1;
    return r;
}

QString TariffColumnName(const TariffInputs& in)
{
    // Client 2, region 3, kind 1 gives "v231"; international, region 3, kind 1 gives "v131".
    if (in.international)
        return QStringLiteral("v1%1%2").arg(in.region).arg(in.transKind);
    return QStringLiteral("v%1%2%3").arg(in.clientType).arg(in.region).arg(in.transKind);
}

bool LoadTariffRows(DbQuery& query, bool international, const QString& valueColumn, std::vector<TariffRow>& rows)
{
    // Rows are cleared first, so a failed query leaves none.
    rows.clear();
    const QString sql = international ? QStringLiteral("select * from mtarif") : QStringLiteral("select * from tarif");
    if (DbExecSQL(&query, sql, 1, 1) != 0)
        return false;
    for (int r = 1; r <= query.recordCount(); ++r) {
        query.setRecNo(r);
        TariffRow row;
        row.id = int(rowInt(query, QStringLiteral("id")));
        row.grade = int(rowInt(query, QStringLiteral("grade")));
        row.action = int(rowInt(query, QStringLiteral("action")));
        row.formulaType = int(rowInt(query, QStringLiteral("formula_type")));
        row.menu = DbGetString(&query, QStringLiteral("menu"));
        row.twsName = DbGetString(&query, QStringLiteral("tws_name"));
        row.value = rowInt(query, valueColumn);
        rows.push_back(row);
    }
    return true;
}

// Tariffs built on one handoff share the last per-word cost.
TlgTariff::TlgTariff(std::function<void(const QString&)> badColumn, std::shared_ptr<PaymentHandoff> handoff)
    : m_badColumn(std::move(badColumn))
    , m_handoff(std::move(handoff))
{
}

qint64 TlgTariff::LastPerWordCost() const
{
    return m_handoff->lastPerWordCost;
}

void TlgTariff::ResetLastPerWordCost()
{
    m_handoff->lastPerWordCost = 0;
}

bool TlgTariff::RowApplies(const TariffRow& row, const TariffInputs& in)
{
    if (row.grade <= kAlwaysGrade)
        return true;
    if (row.grade <= kLastMarkGrade)
        return in.checkedMarks.contains(row.grade);
    return in.checkedServices.contains(row.id);
}

void TlgTariff::AddCost(const TariffRow& row, const TariffInputs& in, TariffResult& r) const
{
    if (in.clientType == 0 || in.region == 0 || in.transKind == 0)
        return;
    if (row.action == 1)
        r.copyPrintWanted = true;
    qint64 cost = 0;
    switch (row.formulaType) {
    case kPerWord:
        cost = row.value * in.chargeWords;
        r.baseSum += cost;
        // Each per-word row overwrites the stored cost, which a later minimum row reports.
        m_handoff->lastPerWordCost = cost;
        break;
    case kMinimum:
        // Example: 10 words at 150 give a base of 1500, and a minimum of 2000 raises the base to
        // 2000 with cost 2000. With 20 words the base of 3000 stands, the grid shows Такса 3000
        // kopecks, the stored cost resets and the cost is 0.
        if (r.baseSum < row.value) {
            r.baseSum = row.value;
            cost = r.baseSum;
            r.gridRows.append({row.menu, formatRoubles(r.baseSum)});
        } else {
            r.gridRows.append({QStringLiteral("Такса"), formatRoubles(m_handoff->lastPerWordCost)});
            m_handoff->lastPerWordCost = 0;
        }
        break;
    case kFixed:
        cost = row.value;
        r.baseSum += cost;
        // A fixed row always adds to the base but gets a grid row only when positive.
        if (row.value > 0)
            r.gridRows.append({row.menu, formatRoubles(row.value)});
        break;
    case kPercentOfBase:
        // 64 bits, then toward zero: a large base times a large rate stays exact.
        cost = row.value * r.baseSum / kPercentScale;
        // Only rows summed before this one count toward the base.
        r.extraSum += cost;
        break;
    default:
        break;
    }
    // Every applied row that names a usable column appends its cost, 0 included. A name that is
    // not usable goes to badColumn, and no column is added.
    if (row.twsName.isEmpty())
        return;
    if (!IsTwsName(row.twsName)) {
        if (m_badColumn)
            m_badColumn(row.twsName);
        return;
    }
    r.costColumns += QLatin1Char(',') + *SqlIdentifier(row.twsName) + QLatin1Char('=') + QString::number(cost);
}

TariffResult TlgTariff::GetToPayment(const TariffInputs& in, const std::vector<TariffRow>& rows) const
{
    TariffResult r;
    r.gridRows = {
        {QStringLiteral("Кассовый номер"), in.cashNumber},
        {QStringLiteral("Пункт назначения"), in.destination},
        {QStringLiteral("Кому"), in.addressee},
        {QStringLiteral("Категория"), in.categoryComment},
        {QStringLiteral("Регион"), in.regionName},
        {QStringLiteral("Клиент"), in.clientName},
    };
    // When incomplete, the result keeps the six grid rows, zero sums, pay code 0 and a bare "Сумма
    // " panel.
    const bool complete = in.clientType != 0 && in.region != 0 && in.transKind != 0;
    const bool groupsDiffer = in.international && in.tenCount != in.groupCount;
    if (complete) {
        r.tlgPayCode = in.international ? in.payTypeCodeM : in.payTypeCode;
        r.gridRows.append(
            {QStringLiteral("Количество слов"),
             in.international ? QStringLiteral("%1/%2").arg(in.tenCount).arg(in.groupCount) : QString::number(in.chargeWords)});
        if (in.tariffable) {
            for (const TariffRow& row : rows)
                if (RowApplies(row, in))
                    AddCost(row, in, r);
        } else {
            r.baseSum = r.extraSum = 0;
        }
    }
    r.totalSum = r.baseSum + r.extraSum;
    // Ten 12 and group 15 give "Слов 12/15", but only for an international telegram whose counts
    // differ.
    r.wordsPanel = groupsDiffer ? QStringLiteral("Слов %1/%2").arg(in.tenCount).arg(in.groupCount)
                                : QStringLiteral("Слов %1").arg(in.chargeWords);
    if (!complete)
        r.sumPanel = QStringLiteral("Сумма ");
    else if (in.tariffable)
        r.sumPanel = QStringLiteral("Сумма ") + formatRoubles(r.totalSum);
    else
        r.sumPanel = QStringLiteral("Нетарифицируемая");
    return r;
}

} // namespace workstation
