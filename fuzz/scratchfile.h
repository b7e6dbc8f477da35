#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

namespace fuzz {

// A file for targets whose reader takes a path: in memory where the system has
// /dev/shm, one per process, removed at exit.
class ScratchFile {
public:
    explicit ScratchFile(const QString& name)
    {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        m_folder = base + QStringLiteral("/winzelk-fuzz-") + QString::number(::getpid());
        QDir().mkpath(m_folder);
        m_path = m_folder + QLatin1Char('/') + name;
    }
    ~ScratchFile() { QDir(m_folder).removeRecursively(); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const QString& path() const { return m_path; }
    void write(const QByteArray& content) const
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }

private:
    QString m_folder;
    QString m_path;
};

} // namespace fuzz
