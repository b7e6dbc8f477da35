#pragma once

namespace testsupport {

// The exit code CTest reads for this entry's run (winzelk_test sets it as the
// entry's skip code): a run that skipped a test and failed none ends with it, so
// CTest shows the entry as skipped, never as passed.
inline constexpr int kSkippedExitCode = 77;

// What a test executable returns after RUN_ALL_TESTS gave `result`: a failure
// stays a failure; a skip is kSkippedExitCode, or a failure when
// WINZELK_TEST_NO_SKIPS is set (tools/test, which provides everything a test may
// need, so a skip there is a test that lost what it needs).
int exitCodeOfRun(int result);

} // namespace testsupport
