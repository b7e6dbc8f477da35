/*
 * Turns the result of RUN_ALL_TESTS into the exit code, from googletest's skipped count and an
 * environment switch.
 */
#include "testsupport/testoutcome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

int exitCodeOfRun(int result)
{
    const int skipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
    // A failure or a run without skips passes through unchanged.
    if (result != 0 || skipped == 0)
        return result;
    const char* noSkips = std::getenv("WINZELK_TEST_NO_SKIPS");
    if (noSkips && *noSkips) {
        std::fprintf(stderr, "%d skipped: a skip is a failure here (WINZELK_TEST_NO_SKIPS)\n", skipped);
        return 1;
    }
    return kSkippedExitCode;
}

} // namespace testsupport
