#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace workstation {

// The domestic tariff page of client type c and region r, and the international
// page of region m: the components with the three (two) values of that column set
// in roubles as vxx1_rub, vxx2_rub (vxx3_rub).
QString ReadTariffSql(int clientType, int region);
QString ReadMTariffSql(int mregion);
// The value column of a tariff page: "v" + c + r + k, or "v1" + m + k.
QString TariffColumn(int clientType, int region, int kind);
QString MTariffColumn(int mregion, int kind);

// The grid's sort: the statement ordered by the marked column as a quoted
// identifier (descending when marked so); the statement alone without a mark.
struct SortMarker {
    QString field; // empty: none
    bool descending = false;
};
QString OpenSortedSql(const QString& statement, const SortMarker& marker);
// The clicked column becomes ascending, unless it already is, then descending.
SortMarker ToggleSortMarker(const SortMarker& marker, const QString& field);

// One region of the tree with its countries (one without a name or id when the
// region has none).
struct RegionNode {
    int regionId = 0;
    QString name;
    struct Country {
        std::optional<int> id;
        QString name;
    };
    std::vector<Country> countries;
};
inline const QString kRegionTreeSql
    = QStringLiteral("select region.id as region_id,region.name as region_name,country.id as country_id ,country.name as "
                     "country_name from region left join country ON region.id = country.region order by region.id");
struct RegionTreeRow {
    int regionId = 0;
    QString regionName;
    std::optional<int> countryId;
    QString countryName;
};
std::vector<RegionNode> BuildRegionTree(const std::vector<RegionTreeRow>& rows);
QString HubRowsSql(int countryId);

// Column widths scaled to the available width: each but the last by the ratio, cut
// to whole pixels; the last takes the rest.
std::vector<int> ScaleColumnWidths(const std::vector<int>& widths, int available);

} // namespace workstation
