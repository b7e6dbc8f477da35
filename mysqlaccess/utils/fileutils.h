#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <optional>

// File attributes of a found file, and the attribute set a search asks for. Plain
// files are always found; hidden files (names starting with '.') and folders only
// when asked for.
enum TFileAttr : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

struct TFileSearch {
    QDateTime Time; // last write, local time
    qint64 Size = 0;
    int Attr = 0;
    QString Name; // without the folder
    int ExcludeAttr = 0;
};
using TFileSearchList = QList<TFileSearch>;

// The files of one folder matching the mask's name part ('*' and '?', without
// regard to case), in name order. No value when the mask has no folder part, the
// folder does not exist or nothing matches. Symbolic links are never listed.
std::optional<TFileSearchList> FindFiles(const QString& pathWithMask, int attributes);

struct TFileNameParts {
    QString Name;
    QString Ext; // with its dot, or empty
};
// The extension starts at the last '.' that comes after every folder separator
// ('/', '\\') and ':'.
TFileNameParts SplitFileExt(const QString& fileName);

// The temporary folder, ending with '/'.
QString GetTempDir();
// A new empty file with a unique name in the temporary folder (the name ends with
// suffix), created owner-only and handed over open, so that nobody can take the
// name between its creation and its use. The file stays when the object goes
// unless the caller sets auto-remove; nullptr when no file could be created.
std::unique_ptr<QTemporaryFile> GetTempFile(const QString& suffix = {});
