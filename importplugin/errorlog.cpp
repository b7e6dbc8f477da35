#include "importplugin/errorlog.h"

#include "platform/files.h"
#include "platform/journaltext.h"
#include "platform/replacingfile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace ilquent {
namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr mode_t kOwnerOnlyFolder = 0700;

bool makeFolders(const QString& folder)
{
    QString path;
    for (const QString& part : folder.split(QLatin1Char('/'))) {
        path += part + QLatin1Char('/');
        if (part.isEmpty())
            continue;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), kOwnerOnlyFolder) != 0 && errno != EEXIST)
            return false;
    }
    if (QFileInfo(folder).isDir())
        return true;
    errno = ENOTDIR;
    return false;
}

} // namespace

ErrorLog::ErrorLog(const QString& path)
{
    if (!makeFolders(QFileInfo(path).path())) {
        m_folderError = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // A link under the log's name is refused, not written through: run as root, the
    // log would otherwise replace whatever file the link names.
    auto file = std::make_unique<platform::ReplacingFile>(path, platform::kOwnerOnlyFile);
    if (!file->open()) {
        m_folderError = file->errorText();
        return;
    }
    m_file = std::move(file);
}

ErrorLog::~ErrorLog() = default;

bool ErrorLog::isOpen() const
{
    return m_file && m_file->isOpen();
}

void ErrorLog::writeLine(const platform::JournalLine& line)
{
    // A line that does not go stays the file's failure, which commit reports.
    if (m_file)
        std::ignore = m_file->write((line.text() + QLatin1String(kLineEnd)).toUtf8());
}

bool ErrorLog::commit()
{
    return m_file && m_file->commit();
}

QString ErrorLog::failureText() const
{
    return m_file ? m_file->errorText() : m_folderError;
}

} // namespace ilquent
