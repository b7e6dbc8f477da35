/*
 * Wraps folder listing, file name splitting and temporary files behind classic-style names.
 * FindFiles splits the mask at its last slash or backslash and lists the folder through the
 * platform layer. It gives each entry attributes from QFileInfo and drops those carrying an
 * attribute the caller did not ask for. GetTempFile builds its name from GetTempDir.
 */
#include "mysqlaccess/utils/fileutils.h"

#include "platform/files.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Attributes a search leaves out unless they are asked for.
constexpr int kSpecialAttributes = faHidden | faSysFile | faDirectory;

// Only three attributes are set here: folder, hidden for a leading dot, and read-only when not
// writable. faSysFile and faArchive never are.
int attributesOf(const QFileInfo& info)
{
    int attr = 0;
    if (info.isDir())
        attr |= faDirectory;
    if (info.fileName().startsWith(u'.'))
        attr |= faHidden;
    if (!info.isWritable())
        attr |= faReadOnly;
    return attr;
}

} // namespace

std::optional<TFileSearchList> FindFiles(const QString& pathWithMask, int attributes)
{
    const qsizetype slash = std::max(pathWithMask.lastIndexOf(u'/'), pathWithMask.lastIndexOf(u'\\'));
    if (slash < 0)
        return std::nullopt;
    const QString folder = platform::fromSettingsPath(pathWithMask.left(slash + 1));
    const QString mask = pathWithMask.mid(slash + 1);
    if (!QFileInfo(folder).isDir())
        return std::nullopt;

    // These are the special attributes not asked for. With attributes = faHidden, exclude is
    // faSysFile | faDirectory, so folders are skipped but dot files are kept.
    const int exclude = ~attributes & kSpecialAttributes;
    TFileSearchList found;
    for (const QString& name : platform::listFolder(folder, mask, platform::EntryKind::Both)) {
        const QFileInfo info(QDir(folder).filePath(name));
        // A pipe, a device or a socket is no file to list (links never are).
        if (!info.isFile() && !info.isDir())
            continue;
        TFileSearch entry;
        entry.Attr = attributesOf(info);
        if (entry.Attr & exclude)
            continue;
        entry.Name = name;
        entry.Size = info.isDir() ? 0 : info.size();
        entry.Time = info.lastModified();
        entry.ExcludeAttr = exclude;
        found.append(entry);
    }
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

// Scans from the end, and a separator reached before any dot means no extension. So "a.b/c" gives
// {"a.b/c", ""} and "x.tar.gz" gives {"x.tar", ".gz"}.
TFileNameParts SplitFileExt(const QString& fileName)
{
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const QChar c = fileName[i];
        if (c == u'.')
            return {fileName.left(i), fileName.mid(i)};
        if (c == u'/' || c == u'\\' || c == u':')
            break;
    }
    return {fileName, QString()};
}

QString GetTempDir()
{
    QString dir = QDir::tempPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

std::unique_ptr<QTemporaryFile> GetTempFile(const QString& suffix)
{
    // QTemporaryFile creates the file exclusively with owner-only permissions.
    auto file = std::make_unique<QTemporaryFile>(GetTempDir() + QStringLiteral("XXXXXX") + suffix);
    file->setAutoRemove(false);
    if (!file->open())
        return nullptr;
    return file;
}
