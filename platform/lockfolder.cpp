#include "platform/lockfolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr mode_t kPrivateFolder = 0700;

// The folder at path, entered without following a link, when it is a folder of
// this user's that no one else may write into or enter; -1 with error otherwise.
OwnedFd openPrivateFolder(const QString& path, int& error)
{
    OwnedFd dir(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0) {
        error = errno;
        return OwnedFd(-1);
    }
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        error = EPERM;
        return OwnedFd(-1);
    }
    return dir;
}

} // namespace

LockFolder openLockFolder()
{
    LockFolder folder;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        folder.path = runtime;
        folder.fd = openPrivateFolder(runtime, folder.error);
        if (folder.fd.get() >= 0)
            return folder;
    }
    const QString cache = QDir::homePath() + QStringLiteral("/.cache");
    folder.path = cache + QStringLiteral("/winzelk-locks");
    // The first folder that cannot be made is the cause; a look after it would
    // only say that the lock folder is missing.
    for (const QString& made : {cache, folder.path}) {
        if (::mkdir(QFile::encodeName(made).constData(), kPrivateFolder) != 0 && errno != EEXIST) {
            folder.error = errno;
            folder.path = made;
            folder.notMade = true;
            return folder;
        }
    }
    folder.error = 0;
    folder.fd = openPrivateFolder(folder.path, folder.error);
    return folder;
}

} // namespace platform
