/*
 * Measures process memory for tests from Linux /proc/self/status. peakResidentMiB reads the VmHWM
 * line directly, and MemoryGrowth records a starting point at construction so that peakKibibytes
 * reports the rise above it. Without AddressSanitizer, the start is taken after resetting the
 * kernel's high-water mark through clear_refs, so VmHWM afterwards is the peak since construction.
 * Under AddressSanitizer, a background thread samples the allocator's live byte count every
 * millisecond and keeps the largest rise in an atomic; the destructor stops and joins that thread.
 */
#include "testsupport/peakmemory.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics (sanitizer/allocator_interface.h, which
// GCC does not install).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {

namespace {

// Returns the number after the given field name: "VmHWM:\t  20480 kB" gives 20480. It returns -1
// when the file cannot be opened or no line starts with the field, and 0 when the field is present
// but its number does not parse, since toLongLong yields 0 then.
qint64 statusKibibytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

double peakResidentMiB()
{
    const qint64 kibibytes = statusKibibytes("VmHWM:");
    return kibibytes < 0 ? -1 : double(kibibytes) / 1024.0;
}

#if defined(__SANITIZE_ADDRESS__)

MemoryGrowth::MemoryGrowth()
    : m_start(qint64(__sanitizer_get_current_allocated_bytes()))
{
    m_sampler = std::thread([this] {
        while (!m_stop.load()) {
            const qint64 grown = qint64(__sanitizer_get_current_allocated_bytes()) - m_start;
            qint64 peak = m_peak.load();
            // Raises m_peak to grown only when grown is larger. A failed compare_exchange_weak
            // reloads peak, so a spurious failure or a concurrent raise simply retries against the
            // newer value.
            while (grown > peak && !m_peak.compare_exchange_weak(peak, grown)) {}
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

qint64 MemoryGrowth::peakKibibytes() const
{
    const qint64 grown = qint64(__sanitizer_get_current_allocated_bytes()) - m_start;
    // Takes one more sample now, so a rise since the last 1 ms tick still counts. The division
    // truncates: 3071 bytes gives 2 KiB.
    return std::max(m_peak.load(), grown) / 1024;
}

#else

MemoryGrowth::MemoryGrowth()
{
    // Writing 5 resets the high-water mark to the present resident size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // m_start stays -1 unless the reset took effect, so peakKibibytes then reports -1 rather than
    // a growth measured from an older high-water mark.
    if (clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush())
        m_start = statusKibibytes("VmHWM:");
}

qint64 MemoryGrowth::peakKibibytes() const
{
    const qint64 peak = statusKibibytes("VmHWM:");
    return m_start < 0 || peak < 0 ? -1 : peak - m_start;
}

#endif

MemoryGrowth::~MemoryGrowth()
{
    // Only the sanitizer build starts a sampler. In the other build the thread was never started,
    // is not joinable, and only the flag is set.
    m_stop = true;
    if (m_sampler.joinable())
        m_sampler.join();
}

} // namespace testsupport
