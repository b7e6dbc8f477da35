#include "platform/syncbatch.h"

#include "platform/files.h"
#include "platform/ownedfd.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <limits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
void SyncBatch::addFile(const QString& path)
{
    if (m_held.contains(path))
        return;
    m_held.insert(path);
    m_files << path;
    // Folder names live in the same set: a file's path is never its folder's.
    const QString folder = QFileInfo(path).absolutePath() + u'/';
    if (!m_held.contains(folder)) {
        m_held.insert(folder);
        m_folders << folder;
    }
}

void SyncBatch::merge(SyncBatch&& other)
{
    for (const QString& path : std::exchange(other.m_files, {}))
        addFile(path);
    other.m_folders.clear();
    other.m_held.clear();
}

Outcome SyncBatch::sync()
{
    std::vector<OwnedFd> open;
    open.reserve(size_t(m_files.size()));
    for (const QString& path : std::as_const(m_files)) {
        // Only the file itself: a device put under its name is not even opened.
        RegularFile file = openRegularFile(path, std::numeric_limits<qint64>::max());
        if (file.missing)
            continue;
        if (!file.ok())
            return Outcome::failed(file.refusal.text());
        // Every file's writing is started before the first wait, so the waits
        // after it find their data on the way or already written.
        ::sync_file_range(file.fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        open.push_back(std::move(file.fd));
    }
    for (const OwnedFd& file : open) {
        if (::fdatasync(file.get()) != 0)
            return Outcome::failed(systemErrorText(errno));
    }
    for (const QString& folder : std::as_const(m_folders)) {
        const OwnedFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() < 0 && errno == ENOENT)
            continue;
        if (dir.get() < 0 || ::fsync(dir.get()) != 0)
            return Outcome::failed(systemErrorText(errno));
    }
    *this = {};
    return {};
}

} // namespace platform
