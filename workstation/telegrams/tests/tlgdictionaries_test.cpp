/*
 * Checks the statement builders and small helpers behind the dictionaries form: the tariff
 * queries, sort clauses and their toggling, region tree grouping, and column widths scaled to a
 * total.
 */
#include "workstation/telegrams/dictionaries/tlgdictionaries.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

TEST(TlgDictionaries, PageStatements)
{
    // The arguments pick the amount columns: (2, 3) gives v231 to v233, and 4 gives v141 and v142.
    // Each is also read in rubles as kopecks divided by 100.
    EXPECT_EQ(QStringLiteral("select  tarif.* ,v231/100 as vxx1_rub,v232/100 as vxx2_rub,v233/100 as vxx3_rub from tarif"),
              ReadTariffSql(2, 3));
    EXPECT_EQ(QStringLiteral("select  mtarif.* ,v141/100 as vxx1_rub,v142/100 as vxx2_rub from mtarif"), ReadMTariffSql(4));
    EXPECT_EQ(QStringLiteral("select * from town_ind"), OpenSortedSql(QStringLiteral("select * from town_ind"), {}));
    // An empty marker leaves the statement as it is. A field goes in backticks, with any backtick
    // inside it doubled.
    EXPECT_EQ(QStringLiteral("select * from town_ind order by `TOWN` desc"),
              OpenSortedSql(QStringLiteral("select * from town_ind"), SortMarker{QStringLiteral("TOWN"), true}));
    EXPECT_EQ(QStringLiteral("select 1 order by `a``b`"),
              OpenSortedSql(QStringLiteral("select 1"), {QStringLiteral("a`b"), false}));

    // Toggling the current field flips its direction; a different field starts ascending.
    SortMarker m = ToggleSortMarker({}, QStringLiteral("TOWN"));
    EXPECT_FALSE(m.descending);
    m = ToggleSortMarker(m, QStringLiteral("TOWN"));
    EXPECT_TRUE(m.descending);
    m = ToggleSortMarker(m, QStringLiteral("TOWN"));
    EXPECT_FALSE(m.descending);
    m = ToggleSortMarker(m, QStringLiteral("IND1"));
    EXPECT_EQ(QStringLiteral("IND1"), m.field);
    EXPECT_FALSE(m.descending);
}

TEST(TlgDictionaries, RegionTreeAndHubColumns)
{
    // Rows sharing a region id become one node. A region without a country id gets one unnamed
    // country with no id.
    const std::vector<RegionNode> tree = BuildRegionTree({{1, QStringLiteral("Своя"), 1, QStringLiteral("ТОМСКАЯ")},
                                                          {1, QStringLiteral("Своя"), 8, QStringLiteral("ОМСКАЯ")},
                                                          {2, QStringLiteral("Сибирь"), std::nullopt, QString()}});
    ASSERT_EQ(2u, tree.size());
    EXPECT_EQ(2u, tree[0].countries.size());
    EXPECT_EQ(8, tree[0].countries[1].id);
    ASSERT_EQ(1u, tree[1].countries.size());
    EXPECT_FALSE(tree[1].countries[0].id);
    EXPECT_TRUE(tree[1].countries[0].name.isEmpty());

    // Widths scale in proportion to the total: 64 and 128 to 300 give 100 and 200. 1 and 2 to 101
    // give 33 and 68, so the last column takes the remainder and the sum stays 101.
    EXPECT_EQ((std::vector<int>{100, 200}), ScaleColumnWidths({64, 128}, 300));
    EXPECT_EQ((std::vector<int>{33, 68}), ScaleColumnWidths({1, 2}, 101));
}

} // namespace
} // namespace workstation
