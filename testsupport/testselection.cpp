/*
 * Builds a gtest filter from WINZELK_TEST_SOURCES that names every registered test whose source
 * file matches one of the listed paths, and makes it the run's filter. The run is left unchanged
 * when the variable is unset or empty, or when a filter was already given. It returns false with a
 * message when no test matches.
 */
#include "testsupport/testselection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {
namespace {

// Empty pieces are dropped: "a,,b," gives "a" and "b".
std::vector<std::string> splitAtCommas(std::string_view text)
{
    std::vector<std::string> parts;
    while (!text.empty()) {
        const auto comma = text.find(',');
        if (comma != 0)
            parts.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return parts;
}

// The compiler names a file by whatever path it was given: absolute, relative to
// the build folder, or from the top.
bool namesSource(std::string_view file, std::string_view source)
{
    // The match must start at a path boundary: "x/y.cpp" matches "/src/x/y.cpp" and "x/y.cpp" but
    // not "/src/ax/y.cpp".
    if (file.size() < source.size() || file.substr(file.size() - source.size()) != source)
        return false;
    return file.size() == source.size() || file[file.size() - source.size() - 1] == '/';
}

} // namespace

bool selectTestsOfSources()
{
    const char* sourceList = std::getenv("WINZELK_TEST_SOURCES");
    // A filter other than the default "*" was given explicitly, and it takes precedence.
    if (!sourceList || !*sourceList || GTEST_FLAG_GET(filter) != "*")
        return true;
    const std::vector<std::string> sources = splitAtCommas(sourceList);
    std::string filter;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            for (const std::string& source : sources) {
                if (namesSource(test.file(), source)) {
                    // The break keeps a test that matches two listed sources from being named
                    // twice.
                    filter += (filter.empty() ? "" : ":") + std::string(suite.name()) + '.' + test.name();
                    break;
                }
            }
        }
    }
    if (filter.empty()) {
        std::fprintf(stderr, "no tests found in %s\n", sourceList);
        return false;
    }
    GTEST_FLAG_SET(filter, filter);
    return true;
}

} // namespace testsupport
