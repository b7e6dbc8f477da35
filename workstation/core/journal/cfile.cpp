#include "workstation/core/journal/cfile.h"

#include "platform/files.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace workstation {

namespace {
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
    if (m_fd < 0)
        return false;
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

bool CLogFile::Append(const QString& path, const QByteArray& line)
{
    if (!m_file.Open(path, CFile::kWrite | CFile::kCreate | CFile::kToEnd))
        return false;
    m_file.Write(line); // a failed write is not reported, as before
    m_file.Close();
    return true;
}

} // namespace workstation
