#include "admin/shell/fmxutils.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

constexpr int kFileDateSecondsStep = 2;
const QString kDesktopOpener = QStringLiteral("xdg-open");

} // namespace

QDateTime FileDateTime(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return {};
    const QDateTime modified = info.lastModified().toLocalTime();
    const QTime time = modified.time();
    return QDateTime(modified.date(), QTime(time.hour(), time.minute(), time.second() - time.second() % kFileDateSecondsStep));
}

int ExecuteFile(const QString& fileName, const QString& parameters, const QString& defaultFolder, int /*showCommand*/)
{
    const QString folder = QFileInfo(defaultFolder).isDir() ? defaultFolder : QString();
    const QFileInfo info(fileName);
    // "http://...", "mailto:..." (a one-letter scheme would be a drive letter)
    const bool isAddress = !info.exists() && QUrl(fileName).scheme().size() > 1;
    if (!isAddress && !info.exists())
        return kExecuteFileNotFound;
    bool started = false;
    if (!isAddress && info.isFile() && info.isExecutable())
        started = QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters), folder);
    else // a local file goes by its absolute path, so it can never pass for an option
        started = QProcess::startDetached(kDesktopOpener, {isAddress ? fileName : info.absoluteFilePath()}, folder);
    return started ? kExecuteStarted : kExecuteNoAssociation;
}
