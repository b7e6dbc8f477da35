#include "testsupport/peakmemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::size_t kMebibyte = 1024 * 1024;

// A bound on a reader's memory is judged by what it holds at once: blocks held
// together count, the same amount passed through one block at a time does not,
// also under AddressSanitizer, which keeps freed blocks resident in its quarantine.
TEST(MemoryGrowth, CountsWhatIsHeldAtOnceNotWhatPassedThrough)
{
    {
        const testsupport::MemoryGrowth growth;
        volatile char seen = 0;
        for (int i = 0; i < 400; ++i) {
            const std::vector<char> block(kMebibyte, char(i));
            seen = block[kMebibyte / 2];
        }
        (void)seen;
        const qint64 grown = growth.peakKibibytes();
        ASSERT_GE(grown, 0);
        EXPECT_LT(grown, 32 * 1024);
    }
    {
        const testsupport::MemoryGrowth growth;
        std::vector<std::vector<char>> held;
        for (int i = 0; i < 128; ++i)
            held.emplace_back(kMebibyte, char(i));
        EXPECT_GE(growth.peakKibibytes(), 120 * 1024);
    }
}

} // namespace
