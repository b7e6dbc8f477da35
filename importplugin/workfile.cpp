#include "importplugin/workfile.h"

#include "platform/files.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ilquent {
namespace {

constexpr const char* kLineEnd = "\r\n";
// Values never hold a raw line break (they are escaped), a name may: a statement
// with one is written after this mark with its breaks and percent signs as %0D,
// %0A and %25, so that it stays one line. No statement begins with it otherwise.
constexpr char kEncodedMark = '#';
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
    return QFileInfo(folder).isDir();
}

} // namespace

WorkFile::WorkFile()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/dmpXXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        m_errorText = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_path = QFile::decodeName(pattern);
    m_file = ::fdopen(fd, "w+b");
    if (!m_file) {
        m_errorText = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        ::unlink(pattern.constData());
    }
}

WorkFile::~WorkFile()
{
    std::free(m_buffer);
    if (m_file) {
        std::fclose(m_file);
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

bool WorkFile::writeLine(const QByteArray& statement)
{
    if (!m_file)
        return false;
    QByteArray line = statement;
    if (line.contains('\n') || line.contains('\r') || line.startsWith(kEncodedMark)) {
        line.replace('%', "%25").replace('\r', "%0D").replace('\n', "%0A");
        line.prepend(kEncodedMark);
    }
    if (std::fwrite(line.constData(), 1, std::size_t(line.size()), m_file) != std::size_t(line.size())
        || std::fputs(kLineEnd, m_file) < 0)
        return false;
    ++m_lineCount;
    return true;
}

bool WorkFile::rewind()
{
    return m_file && std::fflush(m_file) == 0 && std::fseek(m_file, 0, SEEK_SET) == 0;
}

bool WorkFile::readLine(QByteArray& line)
{
    if (!m_file)
        return false;
    const ssize_t length = ::getline(&m_buffer, &m_bufferSize, m_file);
    if (length < 0)
        return false;
    qsizetype size = length;
    while (size > 0 && (m_buffer[size - 1] == '\n' || m_buffer[size - 1] == '\r'))
        --size;
    line = QByteArray(m_buffer, size);
    if (line.startsWith(kEncodedMark))
        line = QByteArray::fromPercentEncoding(line.mid(1));
    return true;
}

ErrorLog::ErrorLog(const QString& path)
{
    if (!makeFolders(QFileInfo(path).path()))
        return;
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, platform::kOwnerOnlyFile);
    if (fd < 0)
        return;
    // An old log made with wider rights keeps none of them.
    ::fchmod(fd, platform::kOwnerOnlyFile);
    m_file = ::fdopen(fd, "wb");
    if (!m_file)
        ::close(fd);
}

ErrorLog::~ErrorLog()
{
    if (m_file)
        std::fclose(m_file);
}

void ErrorLog::writeLine(const QByteArray& line)
{
    if (!m_file)
        return;
    std::fwrite(line.constData(), 1, std::size_t(line.size()), m_file);
    std::fputs(kLineEnd, m_file);
    std::fflush(m_file);
}

} // namespace ilquent
