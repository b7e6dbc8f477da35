#include "link/channel/comport.h"

#include "platform/inifile.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace vorlink {
namespace {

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

bool COM_Port::Open(const QString& device, int speed, int dataBits, int parity, int stopBits, int readTimeoutMs)
{
    Close();
    // The adapters' own settings: an unknown speed runs at 9600, other bit counts
    // at 8, parities other than odd and even as none, and stop bits other than 2 as one.
    platform::SerialLine line;
    line.baud = platform::SerialDevice::BaudSupported(speed) ? speed : 9600;
    line.dataBits = dataBits >= 5 && dataBits <= 8 ? dataBits : 8;
    line.parity = parity == 1 || parity == 2 ? parity : 0;
    line.stopBits = stopBits == 2 ? 2 : 1;
    if (!m_device.Open(device))
        return false;
    if (!m_device.Configure(line)) {
        m_device.Close();
        return false;
    }
    m_device.PurgeInput();
    m_device.PurgeOutput();
    m_fd = m_device.Handle();
    m_readTimeoutMs = readTimeoutMs;
    return true;
}

void COM_Port::Close()
{
    m_device.Close();
    m_fd = -1;
}

int COM_Port::Read(char* buffer, int count)
{
    if (m_fd < 0 || m_device.LineErrorSinceLastLook())
        return -1;
    std::array<pollfd, 2> fds{pollfd{m_fd, POLLIN, 0}, pollfd{m_wake ? m_wake->fd() : -1, POLLIN, 0}};
    const int ready = ::poll(fds.data(), fds.size(), m_readTimeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return 0;
    if (fds[1].revents & POLLIN)
        m_wake->drain();
    const pollfd& fd = fds[0];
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
    m_device.PurgeInput();
}

void COM_Port::PurgeOutput()
{
    m_device.PurgeOutput();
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
