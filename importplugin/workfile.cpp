/*
 * Gives the import a temporary record file and an error log. WorkFile makes a held file from a
 * pattern ending in XXXXXX in the temporary folder. It writes each record as a four-byte
 * little-endian length and then its bytes, and after rewind reads them back in order until a short
 * read ends them. ErrorLog first makes the log's folders owner-only, then writes escaped CR LF
 * lines into a ReplacingFile that commit puts in place. A failure before that file exists is kept
 * as the folder error.
 */
#include "importplugin/workfile.h"

#include "mysqlaccess/utils/backslashtext.h"
#include "platform/files.h"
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
constexpr const char* kWorkFilePrefix = "dmp";
constexpr mode_t kOwnerOnlyFolder = 0700;

// Makes each prefix of folder in turn, owner-only, and accepts one that already exists: for "/a/b"
// it tries "/a/" and then "/a/b/". On failure errno is left for the caller's strerror.
bool makeFolders(const QString& folder)
{
    QString path;
    for (const QString& part : folder.split(QLatin1Char('/'))) {
        path += part + QLatin1Char('/');
        // An empty part, from a leading or doubled slash, only lengthens the path.
        if (part.isEmpty())
            continue;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), kOwnerOnlyFolder) != 0 && errno != EEXIST)
            return false;
    }
    // A last name that exists but is not a folder passes mkdir as EEXIST, so it is checked here.
    if (QFileInfo(folder).isDir())
        return true;
    errno = ENOTDIR;
    return false;
}

} // namespace

WorkFile::WorkFile()
{
    // Held while the import runs; the work files of killed imports are swept first.
    platform::sweepUnheldFiles(QDir::tempPath(), QLatin1String(kWorkFilePrefix));
    // pattern is read back as the file's name after the call, so the call is relied on to fill in
    // the Xs in place.
    QByteArray pattern
        = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kWorkFilePrefix) + QStringLiteral("XXXXXX"));
    const int fd = platform::createHeldFile(pattern);
    if (fd < 0) {
        m_errorText = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_path = QFile::decodeName(pattern);
    // The w+b stream is written first and read after rewind. If fdopen fails, the descriptor and
    // the new file are removed here and isOpen stays false.
    m_file = ::fdopen(fd, "w+b");
    if (!m_file) {
        m_errorText = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        ::unlink(pattern.constData());
    }
}

WorkFile::~WorkFile()
{
    // Only an opened file is closed and unlinked here; a failed constructor has already removed
    // its own.
    if (m_file) {
        std::fclose(m_file);
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

bool WorkFile::write(const QByteArray& record)
{
    if (!m_file)
        return false;
    // The length is stored low byte first whatever the host's order: a record of 300 bytes gets
    // the header 2C 01 00 00.
    const quint32 length = quint32(record.size());
    unsigned char header[4] = {uchar(length), uchar(length >> 8), uchar(length >> 16), uchar(length >> 24)};
    if (std::fwrite(header, 1, sizeof header, m_file) != sizeof header
        || std::fwrite(record.constData(), 1, std::size_t(record.size()), m_file) != std::size_t(record.size())) {
        m_errorText = platform::systemErrorText(errno);
        return false;
    }
    // Only records written whole are counted.
    ++m_count;
    return true;
}

bool WorkFile::rewind()
{
    // Going from writing to reading on one stream needs a flush or a seek between them. Both are
    // done here, and the position goes back to the first record.
    return m_file && std::fflush(m_file) == 0 && std::fseek(m_file, 0, SEEK_SET) == 0;
}

bool WorkFile::read(QByteArray& record)
{
    if (!m_file)
        return false;
    unsigned char header[4];
    // A short header read is the normal end, after the last record.
    if (std::fread(header, 1, sizeof header, m_file) != sizeof header)
        return false;
    const quint32 length = quint32(header[0]) | quint32(header[1]) << 8 | quint32(header[2]) << 16 | quint32(header[3]) << 24;
    // The record is sized first so that fread fills it in place. A zero length reads nothing and
    // still returns true.
    record.resize(qsizetype(length));
    return std::fread(record.data(), 1, length, m_file) == length;
}

ErrorLog::ErrorLog(const QString& path)
{
    // The log's folder and its parents are made before the file is opened.
    if (!makeFolders(QFileInfo(path).path())) {
        m_folderError = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // A link under the log's name is refused, not written through: run as root, the
    // log would otherwise replace whatever file the link names.
    auto file = std::make_unique<platform::ReplacingFile>(path, platform::kOwnerOnlyFile, platform::PartialName::Hidden,
                                                          platform::ReadBack::Later, platform::LinkAtName::Refuse);
    // On failure the ReplacingFile is dropped but its text is kept, so failureText still reports
    // it while m_file stays empty.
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

// Without a file, because the folder or the open failed, each line is dropped and failureText
// gives that failure.
void ErrorLog::writeLine(const QString& line)
{
    // A line that does not go stays the file's failure, which commit reports.
    if (m_file)
        std::ignore = m_file->write((mysqlaccess::BackslashEscaped(line) + QLatin1String(kLineEnd)).toUtf8());
}

bool ErrorLog::commit()
{
    // Without a file, commit fails and failureText gives the folder or open error.
    return m_file && m_file->commit();
}

QString ErrorLog::failureText() const
{
    return m_file ? m_file->errorText() : m_folderError;
}

} // namespace ilquent
