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

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool isCharacterDevice(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool writeFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode, QString* error)
{
    QFile file(path);
    if (!file.open(mode))
        return fail(error, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(error, file.errorString());
    return true;
}

// Only the file itself: a link is never written through, a FIFO never waited on.
bool writeRegularFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const RegularFile file = openRegularFileForWriting(path, O_TRUNC, 0666);
    if (!file.ok())
        return fail(error, path + QStringLiteral(": ") + file.refusal.text());
    QFile out;
    if (!out.open(file.fd.get(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return fail(error, out.errorString());
    if (out.write(bytes) != bytes.size() || !out.flush())
        return fail(error, out.errorString());
    return true;
}

bool writeSpooler(const QString& queue, const QByteArray& bytes, QString* error)
{
    QProcess lp;
    // An argument vector: the queue name never reaches a shell.
    QStringList arguments{QStringLiteral("-o"), QStringLiteral("raw")};
    if (!queue.isEmpty())
        arguments = QStringList{QStringLiteral("-d"), queue} + arguments;
    lp.start(QStringLiteral("lp"), arguments);
    if (!lp.waitForStarted(kSpoolerTimeoutMs))
        return fail(error, lp.errorString());
    lp.write(bytes);
    lp.closeWriteChannel();
    if (!lp.waitForFinished(kSpoolerTimeoutMs)) {
        lp.kill();
        lp.waitForFinished();
        return fail(error, QStringLiteral("lp: timeout"));
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        return fail(error, QString::fromLocal8Bit(lp.readAllStandardError()).trimmed());
    return true;
}

bool writeSocket(const QString& host, quint16 port, const QByteArray& bytes, QString* error)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(kNetworkTimeoutMs))
        return fail(error, socket.errorString());
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = socket.write(bytes.constData() + written, bytes.size() - written);
        if (n < 0)
            return fail(error, socket.errorString());
        written += n;
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(kNetworkTimeoutMs))
                return fail(error, socket.errorString());
        }
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(kNetworkTimeoutMs);
    return true;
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

bool RawPrinterSink::Write(const QByteArray& bytes, QString* error) const
{
    switch (m_target.kind) {
    case RawPrinterTarget::Kind::None:
        return fail(error, QStringLiteral("no printer"));
    case RawPrinterTarget::Kind::Device:
        // A regular file given as a device would be overwritten by every job.
        if (!isCharacterDevice(m_target.name))
            return fail(error, m_target.name + QStringLiteral(": not a printer device"));
        return writeFile(m_target.name, bytes, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, error);
    case RawPrinterTarget::Kind::Cups:
        return writeSpooler(m_target.name, bytes, error);
    case RawPrinterTarget::Kind::Tcp:
        return writeSocket(m_target.name, m_target.port, bytes, error);
    case RawPrinterTarget::Kind::File:
        return writeRegularFile(m_target.name, bytes, error);
    }
    return false;
}

} // namespace platform
