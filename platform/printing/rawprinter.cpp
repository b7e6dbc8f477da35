#include "platform/printing/rawprinter.h"

#include "platform/files.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr int kNetworkTimeoutMs = 10000;
constexpr int kSpoolerTimeoutMs = 30000;

bool isCharacterDevice(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

Outcome writeFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    if (!file.open(mode))
        return Outcome::failed(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        return Outcome::failed(file.errorString());
    return {};
}

// Only the file itself: a link is never written through, a FIFO never waited on.
Outcome writeRegularFile(const QString& path, const QByteArray& bytes)
{
    const RegularFile file = openRegularFileForWriting(path, O_TRUNC, 0666);
    if (!file.ok())
        return Outcome::failed(path + QStringLiteral(": ") + file.refusal.text());
    QFile out;
    if (!out.open(file.fd.get(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return Outcome::failed(out.errorString());
    if (out.write(bytes) != bytes.size() || !out.flush())
        return Outcome::failed(out.errorString());
    return {};
}

Outcome writeSpooler(const QString& queue, const QByteArray& bytes)
{
    QProcess lp;
    // An argument vector: the queue name never reaches a shell.
    QStringList arguments{QStringLiteral("-o"), QStringLiteral("raw")};
    if (!queue.isEmpty())
        arguments = QStringList{QStringLiteral("-d"), queue} + arguments;
    lp.start(QStringLiteral("lp"), arguments);
    if (!lp.waitForStarted(kSpoolerTimeoutMs))
        return Outcome::failed(lp.errorString());
    lp.write(bytes);
    lp.closeWriteChannel();
    if (!lp.waitForFinished(kSpoolerTimeoutMs)) {
        lp.kill();
        lp.waitForFinished();
        return Outcome::failed(QStringLiteral("lp: timeout"));
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        return Outcome::failed(said.isEmpty() ? QStringLiteral("lp: exit code %1").arg(lp.exitCode()) : said);
    }
    return {};
}

Outcome writeSocket(const QString& host, quint16 port, const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(kNetworkTimeoutMs))
        return Outcome::failed(socket.errorString());
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = socket.write(bytes.constData() + written, bytes.size() - written);
        if (n < 0)
            return Outcome::failed(socket.errorString());
        written += n;
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(kNetworkTimeoutMs))
                return Outcome::failed(socket.errorString());
        }
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(kNetworkTimeoutMs);
    return {};
}

} // namespace

RawPrinterTarget ParseRawPrinterTarget(const QString& setting)
{
    const QString text = setting.trimmed();
    RawPrinterTarget target;
    if (text.startsWith(QLatin1String("cups:"))) {
        target.name = text.mid(5);
        if (!target.name.startsWith(QLatin1Char('-')))
            target.kind = RawPrinterTarget::Kind::Cups;
    } else if (text.startsWith(QLatin1String("tcp:"))) {
        const QString rest = text.mid(4);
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
        target.kind = RawPrinterTarget::Kind::Device;
        target.name = text;
    }
    if (target.kind == RawPrinterTarget::Kind::None)
        target.name.clear();
    return target;
}

RawPrinterSink::RawPrinterSink(const QString& setting)
    : m_target(ParseRawPrinterTarget(setting))
{
}

Outcome RawPrinterSink::Write(const QByteArray& bytes) const
{
    switch (m_target.kind) {
    case RawPrinterTarget::Kind::None:
        return Outcome::failed(QStringLiteral("no printer"));
    case RawPrinterTarget::Kind::Device:
        // A regular file given as a device would be overwritten by every job.
        if (!isCharacterDevice(m_target.name))
            return Outcome::failed(m_target.name + QStringLiteral(": not a printer device"));
        return writeFile(m_target.name, bytes, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    case RawPrinterTarget::Kind::Cups:
        return writeSpooler(m_target.name, bytes);
    case RawPrinterTarget::Kind::Tcp:
        return writeSocket(m_target.name, m_target.port, bytes);
    case RawPrinterTarget::Kind::File:
        return writeRegularFile(m_target.name, bytes);
    }
    return Outcome::failed(QStringLiteral("no printer"));
}

} // namespace platform
