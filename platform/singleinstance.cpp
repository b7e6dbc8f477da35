#include "platform/singleinstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

QString lockPath(const QString& name, SingleInstance::Scope scope)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (c == u'/' || c == u'\\')
            c = u'_';
    }
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (scope == SingleInstance::Scope::Session && !folder.isEmpty() && QDir(folder).exists())
        return folder + QStringLiteral("/") + safe + QStringLiteral(".lock");
    // /tmp is shared by all users: one lock per user (as the runtime folder gives),
    // so another user's file can neither stop nor redirect ours.
    return QStringLiteral("/tmp/%1.%2.lock").arg(safe).arg(::getuid());
}

} // namespace

SingleInstance::SingleInstance(const QString& name, Scope scope)
{
    const QByteArray path = QFile::encodeName(lockPath(name, scope));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_first = errno != EWOULDBLOCK;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
