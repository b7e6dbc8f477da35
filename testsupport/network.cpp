/*
 * Hands out loopback ports for tests. freePort walks ports 61000 to 65535 from an offset derived
 * from the process id, so parallel test processes start at different places. It keeps the first
 * port whose lock file, in a per-user folder, it can lock exclusively and which it can still bind.
 * The lock's descriptor stays open, so other processes using that folder skip the port until this
 * one exits.
 */
#include "testsupport/network.h"

#include <QByteArray>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace testsupport {
namespace {

// Above the ephemeral range (32768–60999) and the demos' derived ports.
constexpr int kFirstPort = 61000;
// 65536 − 61000 = 4536 ports.
constexpr int kPortCount = 65536 - kFirstPort;

bool bindable(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // SO_REUSEADDR lets the probe bind a port still in TIME_WAIT from an earlier connection.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// The lock's descriptor stays open (and the port reserved) until the process ends.
bool reserve(const QByteArray& folder, int port)
{
    const QByteArray path = folder + '/' + QByteArray::number(port);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && bindable(port))
        return true;
    ::close(fd);
    return false;
}

} // namespace

int freePort()
{
    static std::mutex mutex;
    // For example, pid 1000 starts at 37000 % 4536 = 712, that is port 61712.
    static int next = int(::getpid()) * 37;
    const std::lock_guard lock(mutex);
    const QByteArray folder = "/tmp/winzelk-test-ports-" + QByteArray::number(::getuid());
    ::mkdir(folder.constData(), 0700);
    for (int tries = 0; tries < kPortCount; ++tries) {
        const int port = kFirstPort + (next++ % kPortCount);
        if (reserve(folder, port))
            return port;
    }
    return 0;
}

} // namespace testsupport
