/*
 * Checks three centre-balance helpers: the statement that picks the places of a group with a
 * positive balance, the padded text of a place item, and which row stays chosen when the list of
 * places with money is filled again.
 */
#include "workstation/payments/iccbalance.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

TEST(IccBalanceTest, TheStatementNamesTheCentresDatabaseAsAnIdentifier)
{
    // Each of the three uses of the database name is wrapped in backticks, with its own backtick
    // doubled; the group number goes in bare.
    EXPECT_EQ(QStringLiteral("select * from `icc``x`.ic_wp_conditions left join `icc``x`.ip_data ON ip_data.id = "
                             "`icc``x`.ic_wp_conditions.ip_data  where balance > '0' and ip_data.group_ip =3"),
              IccBalanceSql(QStringLiteral("icc`x"), 3));
    EXPECT_EQ(QStringLiteral("   12"), IccPlaceItem(12));
}

TEST(IccBalanceTest, AChosenPlaceStaysWhileItHasMoney)
{
    struct Case {
        std::vector<int> places;
        const char* shown;
        int itemCount;
        bool rebuild;
        int row;
    };
    // The row moves only when the shown place is gone, unreadable or absent; a differing item
    // count alone forces a rebuild.
    const Case cases[] = {
        {{1, 2}, "   2", 2, false, 1}, // still there
        {{1, 2}, "   2", 1, true, 1},  // still there, a place was added
        {{1, 3}, "   2", 3, true, 0},  // gone: the first row
        {{1, 2}, "", 0, true, 0},      // nothing shown yet
        {{5}, "abc", 1, true, 0},      // no number
        {{}, "   2", 2, true, -1},     // no place has money
    };
    for (const Case& c : cases) {
        const IccPlaceChoice choice = ChooseIccPlace(c.places, QString::fromLatin1(c.shown), c.itemCount);
        EXPECT_EQ(c.rebuild, choice.rebuild) << c.shown << " " << c.itemCount;
        EXPECT_EQ(c.row, choice.row) << c.shown << " " << c.itemCount;
    }
}

} // namespace
} // namespace workstation
