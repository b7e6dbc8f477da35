#pragma once

#include <functional>

namespace quarim {

// The height of a multi-line combo box's open list: the measured heights of the
// first items shown (at most dropDownCount, at least one, the owner measuring an
// index past the items too), or itemHeight for each without a measure; never
// above the screen.
int DropDownListHeight(int itemCount, int dropDownCount, int itemHeight, const std::function<int(int index)>& measure,
                       int screenHeight);

} // namespace quarim
