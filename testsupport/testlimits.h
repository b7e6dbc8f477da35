#pragma once

#include <sys/resource.h>

namespace testsupport {

// What one test process may take, set before any test runs, so that a test
// feeding a hostile file or device (a zero device, a FIFO, a huge file) to a rule
// that broke fails there, not the machine: reading a zero device into memory
// once took 20 GB in two minutes. The programs a test starts inherit the caps.
// Memory is far above what any test needs; a rule gone wrong reaches it within
// seconds. CPU time ends a test that spins before CTest's limit would.
inline constexpr rlim_t kTestMemoryBytes = rlim_t(4) << 30;
inline constexpr rlim_t kTestCpuSeconds = 1200;

// Lowers the soft limits to those (never raises one already lower). The memory
// cap is left to the sanitizer runs' own limit there: their shadow memory counts
// as data, and the cap would refuse it.
void limitTestProcess();

} // namespace testsupport
