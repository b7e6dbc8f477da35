/*
 * Builds SQL text and derived values for the telegram dictionary windows. It makes the tariff page
 * statements, whose value columns are named from client type, region and kind, and an ORDER BY
 * from a sort marker. It also groups joined region and country rows into a tree, gives a country's
 * hub rows, and scales grid column widths. The functions share no state. BuildRegionTree relies on
 * its rows arriving grouped by region, as kRegionTreeSql orders them.
 */
#include "workstation/telegrams/dictionaries/tlgdictionaries.h"

#include "workstation/telegrams/services/tlgsql.h"

namespace workstation {

QString TariffColumn(int clientType, int region, int kind)
{
    // The numbers are joined without separators: client type 2, region 5, kind 1 give "v251".
    return QStringLiteral("v%1%2%3").arg(clientType).arg(region).arg(kind);
}

QString MTariffColumn(int mregion, int kind)
{
    // Mregion 3, kind 2 give "v132".
    return QStringLiteral("v1%1%2").arg(mregion).arg(kind);
}

QString ReadTariffSql(int clientType, int region)
{
    return QStringLiteral("select  tarif.* ,%1/100 as vxx1_rub,%2/100 as vxx2_rub,%3/100 as vxx3_rub from tarif")
        .arg(TariffColumn(clientType, region, 1), TariffColumn(clientType, region, 2), TariffColumn(clientType, region, 3));
}

QString ReadMTariffSql(int mregion)
{
    return QStringLiteral("select  mtarif.* ,%1/100 as vxx1_rub,%2/100 as vxx2_rub from mtarif")
        .arg(MTariffColumn(mregion, 1), MTariffColumn(mregion, 2));
}

QString OpenSortedSql(const QString& statement, const SortMarker& marker)
{
    const std::optional<QString> column = SqlIdentifier(marker.field);
    // When SqlIdentifier gives no identifier for the marked field, the statement goes out
    // unordered.
    if (!column)
        return statement;
    return statement + QStringLiteral(" order by ") + *column + (marker.descending ? QStringLiteral(" desc") : QString());
}

SortMarker ToggleSortMarker(const SortMarker& marker, const QString& field)
{
    // The new marker is descending only when the same field was ascending. Clicking "name" on
    // {"name", ascending} gives {"name", descending}, clicking again gives ascending, and clicking
    // "town" starts at ascending.
    const bool ascending = marker.field == field && !marker.descending;
    return SortMarker{field, ascending};
}

std::vector<RegionNode> BuildRegionTree(const std::vector<RegionTreeRow>& rows)
{
    std::vector<RegionNode> tree;
    for (const RegionTreeRow& row : rows) {
        // A node opens whenever the region differs from the last row's, so rows of one region must
        // be adjacent. A region without countries still adds one Country whose id is empty.
        if (tree.empty() || tree.back().regionId != row.regionId)
            tree.push_back(RegionNode{row.regionId, row.regionName, {}});
        tree.back().countries.push_back(RegionNode::Country{row.countryId, row.countryName});
    }
    return tree;
}

QString HubRowsSql(int countryId)
{
    // The country id is formatted as a number, so only digits follow the '='.
    return QStringLiteral(
               "select hub_ind.hub_index ,hub_ind.town as town ,hub_ind.country from hub_ind  where hub_ind.country = ")
        + QString::number(countryId);
}

std::vector<int> ScaleColumnWidths(const std::vector<int>& widths, int available)
{
    std::vector<int> scaled = widths;
    // Summed in long long so that width times available cannot overflow int. With no widths or a
    // non-positive sum, the widths come back unchanged.
    long long sum = 0;
    for (int w : widths)
        sum += w;
    if (widths.empty() || sum <= 0)
        return scaled;
    int used = 0;
    for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
        scaled[i] = int(static_cast<long long>(widths[i]) * available / sum);
        used += scaled[i];
    }
    // Widths {100,200,100} at 500 give 125, 250 and 500-375=125. Widths {1,1,1} at 100 give 33, 33
    // and 34, so the total always equals the available width.
    scaled.back() = available - used;
    return scaled;
}

} // namespace workstation
