#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

namespace testsupport {

// The process's peak resident memory so far (VmHWM), in MiB; -1 where unknown.
double peakResidentMiB();

// How far the process's memory rose above what it held at construction, at its
// highest while this object lives: what a bound on a reader's memory is judged by.
// Counted as the resident high-water mark (reset at construction). Under
// AddressSanitizer the resident memory says little of the program: freed blocks
// stay in its quarantine (256 MB by default) and its shadow grows with every page
// touched, so there the live heap bytes its allocator counts are taken instead,
// looked at every millisecond: what the code holds, not what the sanitizer keeps.
class MemoryGrowth {
public:
    MemoryGrowth();
    ~MemoryGrowth();
    MemoryGrowth(const MemoryGrowth&) = delete;
    MemoryGrowth& operator=(const MemoryGrowth&) = delete;

    // The peak growth so far in KiB; -1 where it cannot be known.
    qint64 peakKibibytes() const;

private:
    qint64 m_start = -1;
    std::atomic<qint64> m_peak{0};
    std::atomic<bool> m_stop{false};
    std::thread m_sampler;
};

} // namespace testsupport
