#include "workstation/core/journal/cfile.h"

#include "platform/files.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace workstation {

void CFile::noteError()
{
    m_lastError = QString::fromLocal8Bit(std::strerror(errno));
}

bool CFile::Open(const QString& name, unsigned flags)
{
    Close();
    int mode = O_CLOEXEC;
    if (flags & kReadWrite)
        mode |= O_RDWR;
    else if (flags & kWrite)
        mode |= O_WRONLY;
    else
        mode |= O_RDONLY;
    if (flags & kCreate)
        mode |= O_CREAT;
    if (flags & kTruncate)
        mode |= O_TRUNC;
    const QByteArray path = QFile::encodeName(name);
    m_fd = ::open(path.constData(), mode, platform::kOwnerOnlyFile);
    if (m_fd < 0) {
        noteError();
        return false;
    }
    if ((flags & kToEnd) && !SeekToEnd()) {
        Close();
        return false;
    }
    return true;
}

void CFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

qint64 CFile::Write(const QByteArray& bytes)
{
    if (m_fd < 0)
        return -1;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            noteError();
            return -1;
        }
        done += n;
    }
    return done;
}

bool CFile::SeekToEnd()
{
    return m_fd >= 0 && ::lseek(m_fd, 0, SEEK_END) >= 0;
}

qint64 CFile::Position() const
{
    return m_fd >= 0 ? qint64(::lseek(m_fd, 0, SEEK_CUR)) : -1;
}

bool CFile::Truncate(qint64 size)
{
    if (m_fd >= 0 && ::ftruncate(m_fd, off_t(size)) == 0)
        return true;
    noteError();
    return false;
}

bool CLogFile::Append(const QString& path, const QByteArray& line)
{
    if (!m_file.Open(path, CFile::kWrite | CFile::kCreate | CFile::kToEnd))
        return false;
    const qint64 before = m_file.Position();
    const bool whole = m_file.Write(line) == line.size();
    if (!whole && before >= 0)
        m_file.Truncate(before);
    m_file.Close();
    return whole;
}

} // namespace workstation
