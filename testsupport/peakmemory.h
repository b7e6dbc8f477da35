#pragma once

namespace testsupport {

// The process's peak resident memory so far (VmHWM), in MiB; -1 where unknown.
double peakResidentMiB();

} // namespace testsupport
