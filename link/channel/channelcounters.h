#pragma once

#include <cstdint>

namespace vorlink {

// The channel counters, ours and the centre's, run from 000 to 999 and then on
// from 000: every comparison of two of them goes through counterDistance, so
// that 000 follows 999 as 502 follows 501.
inline constexpr int kCounterModulo = 1000;

// The number `steps` telegrams after n.
[[nodiscard]] int counterAfter(int n, std::uint64_t steps = 1);

// How many telegrams `to` lies after `from`: 1 for the next number (000 after
// 999), 0 for the same, negative when `to` lies before `from`. Half the circle
// each way: a number more than 500 ahead is taken for one behind.
[[nodiscard]] int counterDistance(int from, int to);

} // namespace vorlink
