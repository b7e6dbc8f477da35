#include "admin/shell/executefile.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

const QString kDesktopOpener = QStringLiteral("xdg-open");

} // namespace

int ExecuteFile(const QString& fileName, const QString& parameters, const QString& defaultFolder)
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
