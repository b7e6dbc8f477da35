/*
 * Finds import plug-in shared libraries in one folder and checks each file's type, owner and
 * permissions. For each file that passes, it records the name and description that the info entry
 * point writes into fixed buffers. LoadLibraries fills Items, and the lookups search Items by name
 * without regard to case. RunImport checks the file again, loads it, calls its import entry with
 * the parent window and server, and unloads it when the call returns.
 */
#include "admin/tools/importlib.h"

#include "mysqlaccess/plugin/importplugincontract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quarim {

namespace plugin = mysqlaccess::plugin;

namespace {

// A plug-in library, loaded by full path and released on every path out.
struct LoadedLibrary {
    explicit LoadedLibrary(const QString& fileName)
        : handle(dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~LoadedLibrary()
    {
        if (handle)
            dlclose(handle);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // When the load failed the handle is null and every symbol comes back null, so callers skip
    // the library.
    void* symbol(const char* name) const { return handle ? dlsym(handle, name) : nullptr; }

    void* handle;
};

bool writableByOthers(const struct stat& info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool ownedByUsOrRoot(const struct stat& info)
{
    // Compares against the real user id of the process.
    return info.st_uid == ::getuid() || info.st_uid == 0;
}

// The text of a buffer up to its NUL, never past its end.
QString bufferText(const char* buffer, std::size_t size)
{
    // strnlen stops at the buffer's end when a plug-in fills the buffer without a terminating NUL.
    return QString::fromUtf8(buffer, static_cast<qsizetype>(strnlen(buffer, size)));
}

} // namespace

TImportLib::TImportLib(mysqlaccess::TMySQLServer* server, void* parentWnd, const QString& folder)
    : Server(server)
    , ParentWnd(parentWnd)
    , m_folder(folder)
{
    LoadLibraries();
}

QString TImportLib::ProgramFolder()
{
    // Resolves the link the Linux kernel keeps to the running executable and returns the folder
    // that holds it.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

bool TImportLib::TrustedPluginFile(const QString& folder, const QString& fileName)
{
    // Resolving symlinks lets a link's target folder be compared with this one; a folder that does
    // not exist gives an empty path and fails.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return false;
    struct stat folderInfo {};
    if (::stat(QFile::encodeName(canonicalFolder).constData(), &folderInfo) != 0 || writableByOthers(folderInfo)
        || !ownedByUsOrRoot(folderInfo))
        return false;
    struct stat linkInfo {};
    // lstat looks at the directory entry itself, so a symlink can be told apart from the file it
    // names.
    if (::lstat(QFile::encodeName(fileName).constData(), &linkInfo) != 0)
        return false;
    if (S_ISLNK(linkInfo.st_mode)) {
        const QFileInfo target(QFileInfo(fileName).canonicalFilePath());
        // A broken link resolves to an empty path; a link into any other folder is refused.
        if (target.filePath().isEmpty() || target.absolutePath() != canonicalFolder)
            return false;
    } else if (!S_ISREG(linkInfo.st_mode)) {
        return false;
    }
    struct stat fileInfo {};
    // This stat follows a link, so owner and mode are checked on the file actually loaded.
    if (::stat(QFile::encodeName(fileName).constData(), &fileInfo) != 0)
        return false;
    return S_ISREG(fileInfo.st_mode) && ownedByUsOrRoot(fileInfo) && !writableByOthers(fileInfo);
}

void TImportLib::LoadLibraries()
{
    Clear();
    const QDir folder(m_folder);
    // Sorted by name, so of two plug-ins reporting the same name, find returns the one whose file
    // comes first.
    const QStringList names = folder.entryList({QString::fromLatin1(plugin::kPluginFileMask)},
                                               QDir::Files | QDir::System | QDir::Hidden | QDir::CaseSensitive, QDir::Name);
    std::array<char, plugin::kNameBufferSize> name{};
    std::array<char, plugin::kDescriptionBufferSize> description{};
    for (const QString& entry : names) {
        const QString fileName = folder.absoluteFilePath(entry);
        if (!TrustedPluginFile(m_folder, fileName))
            continue;
        const LoadedLibrary library(fileName);
        auto getInfo = reinterpret_cast<plugin::GetInfoFunction>(library.symbol(plugin::kGetInfoSymbol));
        if (!getInfo)
            continue;
        // The buffers are reused, so they are zeroed before each call so that a short answer
        // cannot carry the previous plug-in's text.
        name.fill('\0');
        description.fill('\0');
        getInfo(name.data(), plugin::kNameBufferSize, description.data(), plugin::kDescriptionBufferSize);
        // The texts are copied into QStrings here, before the library is unloaded at the end of
        // this iteration.
        Items.push_back({bufferText(name.data(), name.size()), bufferText(description.data(), description.size()), fileName});
    }
}

void TImportLib::GetNames(QStringList& list) const
{
    list.clear();
    for (const TLibItem& item : Items)
        list.append(item.Name);
}

const TLibItem* TImportLib::find(const QString& name) const
{
    for (const TLibItem& item : Items)
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

QString TImportLib::GetDescription(const QString& name) const
{
    const TLibItem* item = find(name);
    return item ? item->Description : QString();
}

QString TImportLib::GetFileName(const QString& name) const
{
    const TLibItem* item = find(name);
    return item ? item->FileName : QString();
}

void TImportLib::RunImport(const QString& name)
{
    const QString fileName = GetFileName(name);
    // The file is checked again: it may have been replaced since it was listed.
    if (fileName.isEmpty() || !TrustedPluginFile(m_folder, fileName))
        return;
    const LoadedLibrary library(fileName);
    if (auto import = reinterpret_cast<plugin::ImportFunction>(library.symbol(plugin::kImportSymbol)))
        import(ParentWnd, Server);
}

} // namespace quarim
