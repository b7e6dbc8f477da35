#pragma once

#include <QString>

#include <vector>

namespace workstation {

// The places of this workplace's group in the Internet centre `iccDatabase` that
// have money left, with their balance (kopecks) and running session.
QString IccBalanceSql(const QString& iccDatabase, int workPlaceNumber);

// "   N": the list item of place N.
QString IccPlaceItem(int place);

// What one balance poll does with the place list.
struct IccPlaceChoice {
    bool rebuild = false; // the items are written anew from the rows
    int row = -1;         // the row taken; -1: no row, the first pay source instead
};

// The place shown before the poll (its item text; a text that is no number is no
// place) stays chosen while it still has money; otherwise the first row is taken.
// The items are rebuilt when the place is gone or rows were added.
IccPlaceChoice ChooseIccPlace(const std::vector<int>& places, const QString& shownText, int itemCount);

} // namespace workstation
