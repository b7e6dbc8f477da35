#include "platform/printing/outputbeside.h"

#include "platform/files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

OutputBeside::OutputBeside(QString path)
    : m_path(std::move(path))
{
    const QFileInfo info(m_path);
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    sweepUnheldFiles(info.absolutePath(), prefix); // what killed runs left
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    m_fd = createHeldFile(pattern);
    // The held file is owner-only; the output gets what a new file gets under the umask.
    constexpr mode_t kOutputMode = 0644;
    if (m_fd < 0 || ::fchmod(m_fd, newFileMode(kOutputMode)) != 0) {
        m_error = systemErrorText(errno);
        if (m_fd >= 0)
            ::unlink(pattern.constData());
        return;
    }
    m_workPath = QFile::decodeName(pattern);
}

OutputBeside::~OutputBeside()
{
    if (!m_workPath.isEmpty())
        ::unlink(QFile::encodeName(m_workPath).constData());
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OutputBeside::place()
{
    if (m_workPath.isEmpty())
        return false;
    // Only a file under the name is replaced: a link, a FIFO or a folder stays.
    if (const Refusal refused = placeHeldFile(m_fd, m_workPath, m_path)) {
        m_error = refused.text();
        return false;
    }
    m_workPath.clear();
    return true;
}

} // namespace platform
