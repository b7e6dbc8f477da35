#include "link/channel/comport.h"

#include "platform/inifile.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace vorlink {
namespace {

// A write that the port does not take within this is given up.
constexpr int kWriteBoundMs = 5000;

speed_t speedConstant(int speed)
{
    switch (speed) {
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
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

tcflag_t sizeFlag(int dataBits)
{
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

} // namespace

COM_Port::COM_Port(WarningSink warning)
    : m_warning(std::move(warning))
{
}

COM_Port::~COM_Port()
{
    Close();
}

bool COM_Port::Open(const QString& device, int speed, int dataBits, int parity, int stopBits, int readTimeoutMs)
{
    Close();
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // TIOCEXCL keeps other programs out, flock also a second open by a privileged user.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return false;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= sizeFlag(dataBits) | CLOCAL | CREAD;
    if (parity == 1 || parity == 2)
        tio.c_cflag |= PARENB | (parity == 1 ? PARODD : 0);
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speedConstant(speed));
    ::cfsetospeed(&tio, speedConstant(speed));
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A pseudo-terminal refuses modem control; that is no reason to fail.
    const int dtr = TIOCM_DTR;
    const int rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &dtr);
    ::ioctl(fd, TIOCMBIC, &rts);
    ::tcflush(fd, TCIFLUSH);
    ::tcflush(fd, TCOFLUSH);
    m_fd = fd;
    m_readTimeoutMs = readTimeoutMs;
    serial_icounter_struct counters{};
    m_countersKept = ::ioctl(fd, TIOCGICOUNT, &counters) == 0;
    m_errorCount = m_countersKept
        ? std::uint64_t(counters.frame) + counters.overrun + counters.parity + counters.brk + counters.buf_overrun
        : 0;
    return true;
}

void COM_Port::Close()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

bool COM_Port::lineErrorSinceLastLook()
{
    if (!m_countersKept)
        return false;
    serial_icounter_struct counters{};
    if (::ioctl(m_fd, TIOCGICOUNT, &counters) != 0)
        return false;
    const std::uint64_t errors
        = std::uint64_t(counters.frame) + counters.overrun + counters.parity + counters.brk + counters.buf_overrun;
    const bool more = errors != m_errorCount;
    m_errorCount = errors;
    return more;
}

int COM_Port::Read(char* buffer, int count)
{
    if (m_fd < 0 || lineErrorSinceLastLook())
        return -1;
    pollfd fd{m_fd, POLLIN, 0};
    const int ready = ::poll(&fd, 1, m_readTimeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR))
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

int COM_Port::Write(const char* buffer, int count)
{
    if (count == 0 || m_fd < 0)
        return 0;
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
        pollfd fd{m_fd, POLLOUT, 0};
        if (::poll(&fd, 1, kWriteBoundMs) <= 0)
            break;
    }
    return written;
}

int COM_Port::OutputQueue() const
{
    int queued = 0;
    return m_fd >= 0 && ::ioctl(m_fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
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

bool COM_Port::Escape(int function)
{
    if (m_fd < 0)
        return false;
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

QString resolveComPort(const QString& name, const QString& settingsPath)
{
    if (!settingsPath.isEmpty()) {
        const platform::IniFile ini(settingsPath);
        const QString device = ini.readString(QStringLiteral("PORTS"), name);
        if (!device.isEmpty())
            return device;
    }
    if (name.startsWith(u'/'))
        return name;
    static const QRegularExpression comNumber(QStringLiteral("^COM([1-9][0-9]*)$"));
    if (const QRegularExpressionMatch match = comNumber.match(name); match.hasMatch())
        return QStringLiteral("/dev/ttyS") + QString::number(match.captured(1).toLongLong() - 1);
    return {};
}

} // namespace vorlink
