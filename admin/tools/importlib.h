#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace mysqlaccess {
class TMySQLServer;
} // namespace mysqlaccess

namespace quarim {

// One import plug-in as its GetInfo described it.
struct TLibItem {
    QString Name;
    QString Description;
    QString FileName;
};

// The import plug-ins beside the program: found by the plug-in mask, asked for their
// name and description, and loaded again for each import. A library is loaded only
// for the length of one call.
class TImportLib {
public:
    // folder: where the plug-ins lie; the program's own folder unless a test says otherwise.
    TImportLib(mysqlaccess::TMySQLServer* server, void* parentWnd, const QString& folder = ProgramFolder());

    // The folder of the running program, from /proc/self/exe.
    static QString ProgramFolder();
    // Only files we may trust to run in this process: a regular file, or a symlink
    // whose target lies in the same folder; owned by us or root; neither the file
    // nor the folder writable by group or others.
    static bool TrustedPluginFile(const QString& folder, const QString& fileName);

    void LoadLibraries();
    void Clear() { Items.clear(); }
    void GetNames(QStringList& list) const;
    // Of the first plug-in of that name (without regard to case); empty when none.
    QString GetDescription(const QString& name) const;
    QString GetFileName(const QString& name) const;
    void RunImport(const QString& name);

    std::vector<TLibItem> Items;
    mysqlaccess::TMySQLServer* Server = nullptr;
    void* ParentWnd = nullptr;

private:
    const TLibItem* find(const QString& name) const;

    QString m_folder;
};

} // namespace quarim
