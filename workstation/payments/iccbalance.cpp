/*
 * Builds the balance query for a workplace's Internet-centre places, and decides after each poll
 * which place the list keeps chosen and whether its items must be rewritten.
 */
#include "workstation/payments/iccbalance.h"

#include "workstation/core/db/sqlliterals.h"

#include <algorithm>

namespace workstation {

QString IccBalanceSql(const QString& iccDatabase, int workPlaceNumber)
{
    const QString d = quoteIdentifier(iccDatabase);
    return QStringLiteral("select * from ") + d + QStringLiteral(".ic_wp_conditions left join ") + d
        + QStringLiteral(".ip_data ON ip_data.id = ") + d
        + QStringLiteral(".ic_wp_conditions.ip_data  where balance > '0' and ip_data.group_ip =")
        + QString::number(workPlaceNumber);
}

QString IccPlaceItem(int place)
{
    return QStringLiteral("   ") + QString::number(place);
}

IccPlaceChoice ChooseIccPlace(const std::vector<int>& places, const QString& shownText, int itemCount)
{
    bool isNumber = false;
    int shown = shownText.trimmed().toInt(&isNumber);
    if (!isNumber)
        shown = -1;
    const auto found = std::find(places.begin(), places.end(), shown);
    IccPlaceChoice choice;
    // With places {3, 7} and shown "   7" over two items, the result is row 1 and no rebuild. Over
    // one item it is still row 1, but with a rebuild. Shown "5" gives row 0 and a rebuild, and no
    // places gives row -1 and a rebuild.
    choice.rebuild = found == places.end() || itemCount < int(places.size());
    if (found != places.end())
        choice.row = int(found - places.begin());
    else if (!places.empty())
        choice.row = 0;
    return choice;
}

} // namespace workstation
