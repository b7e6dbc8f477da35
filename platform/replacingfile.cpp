#include "platform/replacingfile.h"

#include "platform/files.h"
#include "platform/syncbatch.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

// Written data is handed to the disk in steps of this size while the file grows,
// so the flush before the rename has little left to wait for.
constexpr qint64 kWritebackStep = qint64(8) << 20;
} // namespace

ReplacingFile::ReplacingFile(QString path, mode_t mode, PartialName partialName, ReadBack readBack)
    : m_path(std::move(path))
    , m_mode(mode)
    , m_partialName(partialName)
    , m_readBack(readBack)
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::fail()
{
    if (m_errorText.isEmpty()) {
        m_errorNumber = errno;
        m_errorText = systemErrorText(m_errorNumber);
    }
    return false;
}

QString ReplacingFile::failureText(const QString& what) const
{
    return outcome().text(what, m_path);
}

Outcome ReplacingFile::outcome() const
{
    return m_errorText.isEmpty() ? Outcome() : Outcome::failed(m_errorText);
}

bool ReplacingFile::open()
{
    discard();
    m_errorText.clear();
    m_errorNumber = 0;
    m_written = 0;
    m_flushedUpTo = 0;
    m_uncachedUpTo = 0;
    const EntryAtName there = lookAtName(AT_FDCWD, QFile::encodeName(m_path));
    // The rename would take the name from a pipe, a device or a folder (as root,
    // /dev/zero itself once became a plain file), and a write through a link would
    // replace a file the program never chose; what was not a file stays.
    if (there.refusal) {
        m_errorNumber = there.refusal.kind == FileRefusal::SystemError ? there.refusal.errorNumber
            : there.isFolder()                                         ? EISDIR
            : there.refusal.kind == FileRefusal::Link                  ? ELOOP
                                                                       : EINVAL;
        m_errorText = there.refusal.text();
        return false;
    }
    const bool exists = !there.missing;
    const QFileInfo info(m_path);
    if (info.fileName().isEmpty()) {
        errno = EISDIR;
        return fail();
    }
    // Partial files of this name that killed runs left would fill the disk run by run.
    const QString prefix
        = (m_partialName == PartialName::Hidden ? QStringLiteral(".") : QString()) + info.fileName() + QStringLiteral(".");
    sweepUnheldFiles(info.absolutePath(), prefix);
    QByteArray name = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    m_fd = createHeldFile(name);
    if (m_fd < 0)
        return fail();
    m_temporaryPath = QFile::decodeName(name);
    // Another account's file lends its mode to nothing of ours: a file it left open
    // to every writer would make the program's own open to them too.
    const bool ownExisting = exists && there.info.st_uid == ::geteuid();
    const mode_t mode = (ownExisting ? there.info.st_mode & 07777 : newFileMode(0666)) & m_mode;
    if (::fchmod(m_fd, mode) != 0) {
        fail();
        discard();
        return false;
    }
    return true;
}

bool ReplacingFile::write(QByteArrayView bytes)
{
    const QByteArrayView one[] = {bytes};
    return write(one);
}

bool ReplacingFile::write(std::span<const QByteArrayView> pieces)
{
    if (m_fd < 0 || !m_errorText.isEmpty())
        return false;
    std::vector<iovec> vectors;
    vectors.reserve(std::min<size_t>(pieces.size(), IOV_MAX));
    size_t next = 0;
    while (next < pieces.size()) {
        vectors.clear();
        for (; next < pieces.size() && vectors.size() < IOV_MAX; ++next)
            if (!pieces[next].isEmpty())
                vectors.push_back({const_cast<char*>(pieces[next].data()), size_t(pieces[next].size())});
        iovec* v = vectors.data();
        size_t count = vectors.size();
        while (count > 0) {
            const ssize_t n = ::writev(m_fd, v, int(count));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                return fail();
            }
            m_written += n;
            // A short write: go on from where it stopped.
            size_t done = size_t(n);
            while (count > 0 && done >= v->iov_len) {
                done -= v->iov_len;
                ++v;
                --count;
            }
            if (count > 0) {
                v->iov_base = static_cast<char*>(v->iov_base) + done;
                v->iov_len -= done;
            }
        }
    }
    handOverWritten();
    return true;
}

void ReplacingFile::handOverWritten()
{
    if (m_written - m_flushedUpTo < kWritebackStep)
        return;
    ::sync_file_range(m_fd, m_flushedUpTo, m_written - m_flushedUpTo, SYNC_FILE_RANGE_WRITE);
    // The step handed over before this one is on the disk by now (the system skips
    // any page that is not): its pages leave the cache, and the next steps' writes
    // take them again instead of the system reclaiming others' for each page (a
    // fifth of a 600 MB BLOB dump's time went to that).
    if (m_readBack == ReadBack::Later && m_flushedUpTo - kWritebackStep > m_uncachedUpTo) {
        ::posix_fadvise(m_fd, m_uncachedUpTo, m_flushedUpTo - kWritebackStep - m_uncachedUpTo, POSIX_FADV_DONTNEED);
        m_uncachedUpTo = m_flushedUpTo - kWritebackStep;
    }
    m_flushedUpTo = m_written;
}

bool ReplacingFile::commit(FileReplace replace, SyncBatch* later)
{
    if (m_fd < 0)
        return false;
    bool ok = m_errorText.isEmpty();
    if (ok && !later && ::fdatasync(m_fd) != 0)
        ok = fail();
    // Renamed while still open and held, so no sweep takes it for a dead run's.
    if (ok) {
        // What was put under the name since the open and is no file stays.
        Refusal refused;
        bool renamed = false;
        if (replace == FileReplace::Replace) {
            refused = placeHeldFile(m_fd, m_temporaryPath, m_path);
            renamed = !refused;
        } else {
            const RenameOutcome outcome = placeHeldFileNoReplace(m_fd, m_temporaryPath, m_path);
            renamed = outcome.ok();
            errno = outcome.error;
        }
        if (renamed) {
            m_temporaryPath.clear();
        } else if (refused && refused.kind != FileRefusal::SystemError) {
            m_errorNumber = refused.kind == FileRefusal::Folder ? EISDIR : refused.kind == FileRefusal::Link ? ELOOP : EINVAL;
            m_errorText = refused.text();
            ok = false;
        } else {
            if (refused)
                errno = refused.errorNumber;
            ok = fail();
        }
    }
    if (::close(m_fd) != 0 && ok)
        ok = fail();
    m_fd = -1;
    if (!ok)
        discard();
    else if (later)
        later->addFile(m_path);
    return ok;
}

void ReplacingFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporaryPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporaryPath).constData());
        m_temporaryPath.clear();
    }
}

namespace {

Outcome writeWhole(ReplacingFile& file, QByteArrayView content, FileReplace replace, SyncBatch* later)
{
    if (file.open() && file.write(content) && file.commit(replace, later))
        return {};
    // A commit without an open file leaves no reason of its own.
    return Outcome::failed(file.errorText().isEmpty() ? systemErrorText(EBADF) : file.errorText());
}

} // namespace

Outcome replaceFile(const QString& path, QByteArrayView content, mode_t mode, FileReplace replace, SyncBatch* later)
{
    ReplacingFile file(path, mode);
    return writeWhole(file, content, replace, later);
}

} // namespace platform
