/*
 * Hands a raw job either to a file, for targets with the file: prefix, or to the spooler client's
 * standard input, naming the queue, the job title and raw mode. The client gets kSpoolerWaitMs to
 * start and the same again to finish. On failure the client's own error output is preferred as the
 * reason.
 */
#include "platform/rawprintersink.h"

#include <QFile>
#include <QProcess>
#include <QSaveFile>

namespace platform {
namespace {

// The print system's client; its queue takes the bytes unfiltered with "-o raw".
constexpr char kSpoolerClient[] = "lp";
// Used for the start and again for the finish, so a submission can take about twenty seconds.
constexpr int kSpoolerWaitMs = 10000;

bool writeFile(const QString& path, const QByteArray& job, QString& error)
{
    // QSaveFile writes beside the target and replaces it only on commit; a short write or a failed
    // commit leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(job) != job.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool RawPrinterSink::Submit(const QString& target, const QString& jobName, const QByteArray& job, QString& error)
{
    const QString filePrefix = QString::fromLatin1(kRawPrinterFilePrefix);
    // Checked before the empty test, so a target "file:" with nothing after it still goes to
    // writeFile with an empty path.
    if (target.startsWith(filePrefix))
        return writeFile(target.mid(filePrefix.size()), job, error);
    if (target.isEmpty()) {
        error = QStringLiteral("no printer named");
        return false;
    }
    // An argument vector, never a shell: the queue name comes from the settings.
    QProcess client;
    client.start(QString::fromLatin1(kSpoolerClient),
                 {QStringLiteral("-d"), target, QStringLiteral("-t"), jobName, QStringLiteral("-o"), QStringLiteral("raw")});
    if (!client.waitForStarted(kSpoolerWaitMs)) {
        error = client.errorString();
        return false;
    }
    client.write(job);
    // Closing stdin lets the client see the end of the job; without it the client would keep
    // waiting for input until the time-out.
    client.closeWriteChannel();
    // A crash or any non-zero exit counts as failure. The client's trimmed error output gives the
    // queue's reason, and Qt's errorString is used only when that output is empty.
    if (!client.waitForFinished(kSpoolerWaitMs) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        error = QString::fromLocal8Bit(client.readAllStandardError()).trimmed();
        if (error.isEmpty())
            error = client.errorString();
        return false;
    }
    return true;
}

} // namespace platform
