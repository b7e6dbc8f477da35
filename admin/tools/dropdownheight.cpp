/*
 * Sums the heights of the list items to be shown, from the measure callback when one is given and
 * from itemHeight otherwise, capped at the screen height.
 */
#include "admin/tools/dropdownheight.h"

#include <algorithm>

namespace quarim {

int DropDownListHeight(int itemCount, int dropDownCount, int itemHeight, const std::function<int(int index)>& measure,
                       int screenHeight)
{
    // At least one row is counted even with no items, so the measure is still asked for index 0.
    const int count = std::max(std::min(itemCount, dropDownCount), 1);
    long long height = 0;
    if (measure) {
        for (int i = 0; i < count; ++i)
            height += measure(i);
    } else {
        height = static_cast<long long>(itemHeight) * count;
    }
    return int(std::min<long long>(height, screenHeight));
}

} // namespace quarim
