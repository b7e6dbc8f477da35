#include "testsupport/testlimits.h"

namespace testsupport {

namespace {

void lowerSoftLimit(int resource, rlim_t cap)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0)
        return;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= cap)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || cap < limit.rlim_max ? cap : limit.rlim_max;
    ::setrlimit(resource, &limit);
}

} // namespace

void limitTestProcess()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    lowerSoftLimit(RLIMIT_DATA, kTestMemoryBytes);
#endif
    lowerSoftLimit(RLIMIT_CPU, kTestCpuSeconds);
}

} // namespace testsupport

#if defined(__SANITIZE_ADDRESS__)
// The same cap as the others' for the sanitizer runs, in the form their runtime keeps.
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=4096";
}
#elif defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options()
{
    return "hard_rss_limit_mb=4096";
}
#endif
