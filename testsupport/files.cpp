/*
 * Helpers for tests that read and write whole files, manage a temporary folder and the current
 * directory, cap file sizes for the process and give it a private mount namespace. Each RAII type
 * saves the prior state in its constructor and puts it back in its destructor.
 */
#include "testsupport/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates missing parent folders first, which appendFile() does not.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool appendFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

QStringList readLines(const QString& path)
{
    // Blank lines and an empty part after a final newline are dropped, so "a", an empty line and
    // "b" give two entries; a carriage return stays on its line.
    return QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool TempFolder::exists(const QString& name) const
{
    return QFileInfo::exists(filePath(name));
}

bool TempFolder::clear() const
{
    // Leaves the folder existing but empty; returns false if either step fails.
    return QDir(path()).removeRecursively() && QDir().mkpath(path());
}

TempCurrentFolder::TempCurrentFolder()
    : m_previous(QDir::currentPath())
{
    QDir::setCurrent(path());
}

TempCurrentFolder::~TempCurrentFolder()
{
    QDir::setCurrent(m_previous);
}

struct FileSizeLimit::Saved {
    rlimit limit{};
    struct sigaction action {};
};

FileSizeLimit::FileSizeLimit(qint64 bytes)
    : m_saved(std::make_unique<Saved>())
{
    ::getrlimit(RLIMIT_FSIZE, &m_saved->limit);
    // The write fails instead of the process being stopped by SIGXFSZ.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &m_saved->action);
    rlimit limited = m_saved->limit;
    // Only the soft limit changes; the whole limit and the SIGXFSZ action are saved and put back
    // by the destructor.
    limited.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_saved->limit);
    ::sigaction(SIGXFSZ, &m_saved->action, nullptr);
}

bool enterOwnMountNamespace()
{
    // Without the privilege for a plain mount namespace, a user namespace maps the caller to root;
    // setgroups must be denied before gid_map can be written.
    if (::unshare(CLONE_NEWNS) != 0) {
        const QByteArray uid = QByteArray::number(::getuid());
        const QByteArray gid = QByteArray::number(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeFile(QStringLiteral("/proc/self/setgroups"), "deny")
            || !writeFile(QStringLiteral("/proc/self/uid_map"), "0 " + uid + " 1")
            || !writeFile(QStringLiteral("/proc/self/gid_map"), "0 " + gid + " 1"))
            return false;
    }
    // Marks every mount private, so mounts made afterwards stay inside this namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace testsupport
