/*
 * Drives one serial device through termios and Linux ioctls. Open takes the device exclusively and
 * records the driver's line-error counters. configure then turns the SerialLine codes into termios
 * flags through the speed, size and parity helpers; a failure at any step closes the descriptor
 * and leaves the reason in m_openFailure. Read and ReadCollected both first compare the error
 * counters with the stored total, then wait with poll up to the read time-out, Read also on the
 * wake signal's descriptor. Write loops until every byte is taken, waiting for room with poll when
 * a write takes nothing.
 */
#include "platform/comport.h"

#include "platform/files.h"
#include "platform/wakesignal.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

namespace platform {
namespace {

// Only the listed rates have a constant here; any other, 14400 for one, gives nullopt, so
// BaudSupported and configure refuse it.
std::optional<speed_t> speedConstant(int baud)
{
    switch (baud) {
    case 50:
        return B50;
    case 75:
        return B75;
    case 110:
        return B110;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return std::nullopt;
    }
}

std::optional<tcflag_t> sizeFlag(int dataBits)
{
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    case 8:
        return CS8;
    default:
        return std::nullopt;
    }
}

// CMSPAR makes the parity bit fixed: mark when PARODD is also set (code 3), space without it (code
// 4).
std::optional<tcflag_t> parityFlags(int parity)
{
    switch (parity) {
    case 0:
        return tcflag_t(0);
    case 1:
        return tcflag_t(PARENB | PARODD);
    case 2:
        return tcflag_t(PARENB);
    case 3:
        return tcflag_t(PARENB | PARODD | CMSPAR);
    case 4:
        return tcflag_t(PARENB | CMSPAR);
    default:
        return std::nullopt;
    }
}

// Only the sum is kept, so lineErrorSinceLastLook notices growth in any kind without telling
// which.
std::uint64_t errorTotal(const serial_icounter_struct& counters)
{
    return std::uint64_t(counters.frame) + counters.overrun + counters.parity + counters.brk + counters.buf_overrun;
}

// A write that the port does not take within this is given up.
constexpr int kWriteBoundMs = 5000;

} // namespace

COM_Port::COM_Port(WarningSink warning)
    : m_warning(std::move(warning))
{
}

COM_Port::~COM_Port()
{
    Close();
}

bool COM_Port::BaudSupported(int baud)
{
    return speedConstant(baud).has_value();
}

bool COM_Port::Open(const QString& device, const SerialLine& line, int readTimeoutMs)
{
    // Closing first means a second Open on the same object never leaves the old descriptor open.
    Close();
    const auto failed = [this, &device](const QString& reason) {
        m_openFailure = (device.isEmpty() ? QStringLiteral("(no device)") : device) + QStringLiteral(": ") + reason;
        return false;
    };
    // O_NONBLOCK keeps the open itself from waiting on the line; it is cleared again once the port
    // is held.
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failed(systemErrorText(errno));
    // flock keeps out other processes that lock too, and TIOCEXCL makes later opens of the tty
    // fail; EWOULDBLOCK from flock is reported as the port being busy.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error == EWOULDBLOCK ? QStringLiteral("in use by another program") : systemErrorText(error));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    serial_icounter_struct counters{};
    // The counters at open become the baseline, so errors from before this open are not blamed on
    // the first read; without TIOCGICOUNT no line error is ever reported.
    m_countersKept = ::ioctl(fd, TIOCGICOUNT, &counters) == 0;
    m_errorCount = m_countersKept ? errorTotal(counters) : 0;
    // Cleared so that a refusal in configure that made no system call (an unsupported baud, say)
    // leaves errno 0 and is reported as unsupported settings rather than as a stale error.
    errno = 0;
    if (!configure(line)) {
        const int error = errno;
        Close();
        return failed(error == 0 ? QStringLiteral("line settings not supported") : systemErrorText(error));
    }
    m_openFailure.clear();
    m_readTimeoutMs = readTimeoutMs;
    // Purged after configuring, so bytes that came in before the settings took hold are dropped.
    PurgeInput();
    PurgeOutput();
    return true;
}

bool COM_Port::configure(const SerialLine& line)
{
    const auto speed = speedConstant(line.baud);
    const auto size = sizeFlag(line.dataBits);
    const auto parity = parityFlags(line.parity);
    // stopBits 0 and 1 both mean one stop bit; only 2 sets CSTOPB below.
    if (m_fd < 0 || !speed || !size || !parity || line.stopBits < 0 || line.stopBits > 2)
        return false;
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    // cfmakeraw sets CS8 and leaves stop bits and hardware flow control as they were; all of these
    // are cleared and set here from the line.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= *size | *parity | CLOCAL | CREAD;
    if (line.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN and VTIME at 0 a read returns at once with what is there; the waiting is done by
    // poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, *speed);
    ::cfsetospeed(&tio, *speed);
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
        return false;
    // A pseudo-terminal refuses modem control; that is no reason to fail.
    const int dtr = TIOCM_DTR;
    const int rts = TIOCM_RTS;
    ::ioctl(m_fd, TIOCMBIS, &dtr);
    ::ioctl(m_fd, TIOCMBIC, &rts);
    return true;
}

void COM_Port::Close()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

void COM_Port::PurgeInput()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
}

void COM_Port::PurgeOutput()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCOFLUSH);
}

// The stored total is updated on every look, so each growth is reported once: after one failed
// read the next one goes ahead.
bool COM_Port::lineErrorSinceLastLook()
{
    if (m_fd < 0 || !m_countersKept)
        return false;
    serial_icounter_struct counters{};
    if (::ioctl(m_fd, TIOCGICOUNT, &counters) != 0)
        return false;
    const std::uint64_t errors = errorTotal(counters);
    const bool more = errors != m_errorCount;
    m_errorCount = errors;
    return more;
}

int COM_Port::Read(char* buffer, int count)
{
    // A line error fails the read before any waiting, and the bytes waiting in the driver stay for
    // the next call.
    if (m_fd < 0 || lineErrorSinceLastLook())
        return -1;
    // Without a wake signal the second entry has descriptor -1, which poll skips.
    std::array<pollfd, 2> fds{pollfd{m_fd, POLLIN, 0}, pollfd{m_wake ? m_wake->fd() : -1, POLLIN, 0}};
    const int ready = ::poll(fds.data(), fds.size(), m_readTimeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return 0;
    if (fds[1].revents & POLLIN)
        m_wake->drain();
    const pollfd& fd = fds[0];
    // Only the wake signal fired: 0, as if nothing came.
    if (ready > 0 && fd.revents == 0)
        return 0;
    if (ready < 0 || (fd.revents & (POLLERR | POLLNVAL)))
        return -1;
    const ssize_t got = ::read(m_fd, buffer, size_t(count));
    if (got < 0)
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    // A hang-up with nothing to read is a line failure, not silence.
    if (got == 0)
        return (fd.revents & POLLHUP) ? -1 : 0;
    return int(got);
}

int COM_Port::ReadCollected(char* buffer, int count)
{
    if (m_fd < 0)
        return -1;
    if (lineErrorSinceLastLook())
        return 0;
    using SteadyClock = std::chrono::steady_clock;
    // One deadline for the whole round: with a 100 ms time-out, pieces arriving at 10 ms and 40 ms
    // come back together, and the round ends at 100 ms or once count bytes are in.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(m_readTimeoutMs);
    int got = 0;
    while (got < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        pollfd fd{m_fd, POLLIN, 0};
        // A remainder below zero is clamped to 0, so past the deadline poll only checks and the
        // loop ends on ready == 0.
        const int ready = ::poll(&fd, 1, int(std::max<long long>(left, 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(fd.revents & POLLIN))
            break;
        const ssize_t n = ::read(m_fd, buffer + got, size_t(count - got));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        got += int(n);
    }
    return got;
}

int COM_Port::Write(const char* buffer, int count)
{
    if (count == 0 || m_fd < 0)
        return 0;
    // Only a notice: with 4000 bytes queued, a 100-byte write reaches 4100 ≥ 4096 and warns, then
    // is written all the same.
    if (OutputQueue() + count >= kOutputBufferBytes && m_warning)
        m_warning(QStringLiteral("Невозможно поместить в выходной буфер "));
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(m_fd, buffer + written, size_t(count - written));
        if (n > 0) {
            written += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        // Nothing taken (EAGAIN or a zero-byte write): wait up to kWriteBoundMs for room; a
        // time-out or poll error ends the write with what was written so far.
        pollfd fd{m_fd, POLLOUT, 0};
        if (::poll(&fd, 1, kWriteBoundMs) <= 0)
            break;
    }
    return written;
}

int COM_Port::OutputQueue() const
{
    int queued = 0;
    // 0 both when the port is closed and when the driver cannot tell.
    return m_fd >= 0 && ::ioctl(m_fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

bool COM_Port::Escape(int function)
{
    if (m_fd < 0)
        return false;
    // Only the three header functions do anything; every other code returns false.
    const int dtr = TIOCM_DTR;
    switch (function) {
    case kSetBreak:
        return ::ioctl(m_fd, TIOCSBRK) == 0;
    case kClearBreak:
        return ::ioctl(m_fd, TIOCCBRK) == 0;
    case kSetDtr:
        return ::ioctl(m_fd, TIOCMBIS, &dtr) == 0;
    default:
        return false;
    }
}

} // namespace platform
