/*
 * Sends one job of raw bytes to a printer target read from a setting text. ParseRawPrinterTarget
 * turns the text into a kind, a name and, for tcp, a port. RawPrinterSink::Write dispatches on
 * that kind to a device write, an lp process, a TCP connection or a regular-file write. Every path
 * reports through Outcome, carrying the system's error text or lp's own message on failure.
 * Network connects and sends use non-blocking sockets with poll, so each wait is bounded by the
 * network timeout.
 */
#include "platform/printing/rawprinter.h"

#include "platform/files.h"
#include "platform/ownedfd.h"

#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Milliseconds: each poll on a socket waits up to 10 s, and lp gets 30 s to start and another 30 s
// to finish.
constexpr int kNetworkTimeoutMs = 10000;
constexpr int kSpoolerTimeoutMs = 30000;

// Loops because write may take fewer bytes than asked; a zero return is reported as EIO rather
// than retried, so the loop cannot spin without progress.
Outcome writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Outcome::failed(systemErrorText(n < 0 ? errno : EIO));
        done += n;
    }
    return {};
}

// A regular file given as a device would be overwritten by every job, a FIFO
// would hold the printing until someone reads it.
Outcome writeDevice(const QString& path, const QByteArray& bytes)
{
    // A path that opens but is no character device gets its own wording, as in "/path: not a
    // printer device"; other refusals keep their own text.
    const OpenedDevice device = openCharacterDevice(path, O_WRONLY);
    if (!device.ok())
        return Outcome::failed(
            path + QStringLiteral(": ")
            + (device.refusal.kind == FileRefusal::NotADevice ? QStringLiteral("not a printer device") : device.refusal.text()));
    return writeAll(device.fd.get(), bytes);
}

// Only the file itself: a link is never written through, a FIFO never waited on.
Outcome writeRegularFile(const QString& path, const QByteArray& bytes)
{
    // O_TRUNC makes each job replace the one before, so the file holds only the last job.
    const RegularFile file = openRegularFileForWriting(path, O_TRUNC, 0666);
    if (!file.ok())
        return Outcome::failed(path + QStringLiteral(": ") + file.refusal.text());
    return writeAll(file.fd.get(), bytes);
}

Outcome writeSpooler(const QString& queue, const QByteArray& bytes)
{
    QProcess lp;
    // An argument vector: the queue name never reaches a shell.
    QStringList arguments{QStringLiteral("-o"), QStringLiteral("raw")};
    // With a queue the arguments read "-d QUEUE -o raw"; an empty queue leaves lp to choose the
    // default queue.
    if (!queue.isEmpty())
        arguments = QStringList{QStringLiteral("-d"), queue} + arguments;
    lp.start(QStringLiteral("lp"), arguments);
    if (!lp.waitForStarted(kSpoolerTimeoutMs))
        return Outcome::failed(lp.errorString());
    lp.write(bytes);
    // Closing the write channel gives lp the end of its input; without it lp would keep waiting
    // for more and run into the timeout.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(kSpoolerTimeoutMs)) {
        // Killing and then waiting reaps the process, so it does not outlive the QProcess object.
        lp.kill();
        lp.waitForFinished();
        return Outcome::failed(QStringLiteral("lp: timeout"));
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        // lp's own error text becomes the reason when it wrote any; otherwise the reason is the
        // exit code.
        const QString said = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        return Outcome::failed(said.isEmpty() ? QStringLiteral("lp: exit code %1").arg(lp.exitCode()) : said);
    }
    return {};
}

// Waits up to the network timeout for the socket to become ready for events.
bool waitFor(int socket, short events)
{
    pollfd fd{socket, events, 0};
    int ready = 0;
    do
        ready = ::poll(&fd, 1, kNetworkTimeoutMs);
    while (ready < 0 && errno == EINTR);
    // poll returns 0 on timeout without setting errno; setting ETIMEDOUT gives callers a real
    // reason to report.
    if (ready == 0)
        errno = ETIMEDOUT;
    return ready > 0;
}

// A descriptor connected to the address within the timeout, or -1 with errno set.
int connectWithin(const addrinfo& address)
{
    // Non-blocking, so connect returns EINPROGRESS at once instead of waiting out the system's own
    // connect timeout; the OwnedFd closes the socket on every -1 return.
    OwnedFd socket(::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol));
    if (socket.get() < 0)
        return -1;
    if (::connect(socket.get(), address.ai_addr, address.ai_addrlen) == 0)
        return socket.release();
    if (errno != EINPROGRESS || !waitFor(socket.get(), POLLOUT))
        return -1;
    int result = 0;
    socklen_t length = sizeof result;
    // Once the socket is writable, SO_ERROR holds how the pending connect ended; a nonzero value
    // is passed on through errno.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &result, &length) != 0)
        return -1;
    if (result != 0) {
        errno = result;
        return -1;
    }
    return socket.release();
}

bool sendAll(int socket, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE; EAGAIN means
        // the buffer is full, so it waits for room, and EINTR simply retries.
        const ssize_t n = ::send(socket, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (n > 0)
            written += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        else if (n < 0 && errno == EAGAIN && !waitFor(socket, POLLOUT))
            return false;
    }
    return true;
}

// Plain sockets rather than the network module: printing is the programs' only use
// of the network, and that module's libraries would be loaded at every start. The
// name lookup is the resolver's, bounded by its own timeouts.
Outcome writeSocket(const QString& host, quint16 port, const QByteArray& bytes)
{
    const QString place = host + QLatin1Char(':') + QString::number(port);
    // An international host name is converted to its ASCII form for the resolver.
    QByteArray name = QUrl::toAce(host);
    if (name.isEmpty())
        name = host.toUtf8(); // an address, which has no ACE form
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // EAI_SYSTEM means the resolver's reason is in errno rather than in its own code.
    if (const int lookup = ::getaddrinfo(name.constData(), QByteArray::number(port).constData(), &hints, &found); lookup != 0)
        return Outcome::failed(
            place + QStringLiteral(": ")
            + (lookup == EAI_SYSTEM ? systemErrorText(errno) : QString::fromLocal8Bit(::gai_strerror(lookup))));
    // Frees the address list on every return below.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    // Reported only if the list yields no connection attempt at all.
    int lastError = EHOSTUNREACH;
    // Tries the addresses in the resolver's order; the first one that connects gets the job, and a
    // send failure on it ends the write without trying the rest.
    for (const addrinfo* address = found; address; address = address->ai_next) {
        const OwnedFd socket(connectWithin(*address));
        if (socket.get() < 0) {
            lastError = errno;
            continue;
        }
        if (!sendAll(socket.get(), bytes))
            return Outcome::failed(place + QStringLiteral(": ") + systemErrorText(errno));
        // What is still in the system's buffer goes out after the close.
        ::shutdown(socket.get(), SHUT_WR);
        return {};
    }
    return Outcome::failed(place + QStringLiteral(": ") + systemErrorText(lastError));
}

} // namespace

RawPrinterTarget ParseRawPrinterTarget(const QString& setting)
{
    const QString text = setting.trimmed();
    RawPrinterTarget target;
    // A queue beginning with '-' is refused, because lp would read it as an option; the name is
    // cleared below.
    if (text.startsWith(QLatin1String("cups:"))) {
        target.name = text.mid(5);
        if (!target.name.startsWith(QLatin1Char('-')))
            target.kind = RawPrinterTarget::Kind::Cups;
    } else if (text.startsWith(QLatin1String("tcp:"))) {
        const QString rest = text.mid(4);
        // The last colon separates the port, so "tcp:::1:9100" gives the host "::1"; colon > 0
        // also requires a non-empty host, and "tcp:printer" has no port and stays None.
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const uint port = colon > 0 ? rest.mid(colon + 1).toUInt(&ok) : 0;
        if (ok && port > 0 && port <= 65535) {
            target.kind = RawPrinterTarget::Kind::Tcp;
            target.name = rest.left(colon);
            target.port = quint16(port);
        }
    } else if (text.startsWith(QLatin1String("file:"))) {
        target.name = text.mid(5);
        if (!target.name.isEmpty())
            target.kind = RawPrinterTarget::Kind::File;
    } else if (text.startsWith(QLatin1Char('/'))) {
        // Any absolute path is accepted here; whether it is a character device is checked only
        // when writing.
        target.kind = RawPrinterTarget::Kind::Device;
        target.name = text;
    }
    // A refused setting leaves no partial name behind, so None always comes with an empty name.
    if (target.kind == RawPrinterTarget::Kind::None)
        target.name.clear();
    return target;
}

RawPrinterSink::RawPrinterSink(const QString& setting)
    : m_target(ParseRawPrinterTarget(setting))
{
}

// Every call does the whole job anew and keeps no state between calls.
Outcome RawPrinterSink::Write(const QByteArray& bytes) const
{
    switch (m_target.kind) {
    case RawPrinterTarget::Kind::None:
        return Outcome::failed(QStringLiteral("no printer"));
    case RawPrinterTarget::Kind::Device:
        return writeDevice(m_target.name, bytes);
    case RawPrinterTarget::Kind::Cups:
        return writeSpooler(m_target.name, bytes);
    case RawPrinterTarget::Kind::Tcp:
        return writeSocket(m_target.name, m_target.port, bytes);
    case RawPrinterTarget::Kind::File:
        return writeRegularFile(m_target.name, bytes);
    }
    // Reached only for a kind value outside the enum.
    return Outcome::failed(QStringLiteral("no printer"));
}

} // namespace platform
