/*
 * Wraps an eventfd counter: signal() adds one, making fd() readable for poll(), and drain() reads
 * the count back to zero without blocking. Both do nothing when no descriptor was created.
 */
#include "platform/wakesignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

WakeSignal::WakeSignal()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WakeSignal::~WakeSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeSignal::signal()
{
    if (m_fd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
}

void WakeSignal::drain()
{
    if (m_fd < 0)
        return;
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t taken = ::read(m_fd, &value, sizeof value);
}

} // namespace platform
