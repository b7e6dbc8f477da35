/*
 * CFile wraps a raw POSIX descriptor: Open goes through platform helpers that yield only regular
 * files, and Write loops until all bytes are in. CLogFile::Append opens the file for each line,
 * writes at the end and closes it again. When the platform replaced the named file with a fresh
 * one, Append records the mapping for PlaceOf and the notice for TakeReplaced.
 */
#include "workstation/core/journal/cfile.h"

#include "platform/files.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace workstation {

void CFile::noteError()
{
    m_lastError = QString::fromLocal8Bit(std::strerror(errno));
}

bool CFile::Open(const QString& name, unsigned flags)
{
    Close();
    // Only the regular file itself: a link is never written through, a FIFO never
    // waited on, a device never opened.
    platform::RegularFile file;
    if (flags & kWrite) {
        // Without kCreate, a missing file fails with ENOENT text before the platform call could
        // create it.
        if (!(flags & kCreate) && !platform::entryExists(name)) {
            m_lastError = platform::systemErrorText(ENOENT);
            return false;
        }
        file = platform::openRegularFileForWriting(name, (flags & kTruncate) ? O_TRUNC : 0, platform::kOwnerOnlyFile);
    } else {
        // Reading has no size cap; a missing file is reported as ENOENT.
        file = platform::openRegularFile(name, std::numeric_limits<qint64>::max());
        if (file.missing)
            file.refusal = {platform::FileRefusal::SystemError, ENOENT};
    }
    if (!file.ok()) {
        m_lastError = file.refusal.russianText();
        return false;
    }
    m_fd = file.fd.release();
    // A failed seek closes the descriptor, so Open never leaves a half-ready handle.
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
    // write may take fewer bytes than asked, so the loop resumes at done; EINTR retries the same
    // chunk.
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

void CFile::Adopt(platform::OwnedFd fd)
{
    Close();
    m_fd = fd.release();
}

bool CLogFile::Append(const QString& path, const platform::JournalBytes& line)
{
    const QString place = PlaceOf(path);
    platform::OwnFileOpened opened = platform::openOwnFileForWriting(place, 0, platform::kOwnerOnlyFile);
    // Later lines for path open the fresh file directly through PlaceOf, so the mapping and notice
    // are recorded once.
    if (opened.replaced && opened.ok()) {
        m_places.insert(path, opened.path);
        m_replaced.append({place, opened.path, opened.replaced});
    }
    m_file.Close();
    if (!opened.ok()) {
        m_file.SetError(opened.file.refusal.russianText());
        return false;
    }
    m_file.Adopt(std::move(opened.file.fd));
    if (!m_file.SeekToEnd()) {
        m_file.Close();
        return false;
    }
    // The offset before writing is where a partial write is cut back to. When Position fails (-1),
    // nothing is truncated and the partial bytes stay.
    const qint64 before = m_file.Position();
    const bool whole = m_file.Write(line.bytes()) == line.size();
    if (!whole && before >= 0)
        m_file.Truncate(before);
    m_file.Close();
    return whole;
}

} // namespace workstation
