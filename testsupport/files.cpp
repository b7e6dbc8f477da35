#include "testsupport/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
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
    return QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool TempFolder::exists(const QString& name) const
{
    return QFileInfo::exists(filePath(name));
}

bool TempFolder::clear() const
{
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

} // namespace testsupport
