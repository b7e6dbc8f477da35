#pragma once

namespace testsupport {

// Where a test executable holds the tests of several test files (tests of one
// folder compiled together), each CTest entry runs only the tests of its own
// files: WINZELK_TEST_SOURCES names them, comma-separated, by their path from
// the top. Called after InitGoogleTest; an explicit --gtest_filter wins. False
// (with a message) when the variable names files that define no test.
bool selectTestsOfSources();

} // namespace testsupport
