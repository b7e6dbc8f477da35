#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace platform {

// Windows-style wildcard match ('*', '?'), case-insensitive; a mask ending in
// "." matches only names without an extension ("*." matches "ABC", not "ABC.1").
bool wildcardMatch(const QString& mask, const QString& name);

enum class EntryKind { Files, Directories, Both };
// Entries of one folder whose names match the mask, sorted by name; symbolic
// links are never followed nor listed. Hidden names (starting with '.') are
// listed like any other, as the old platform had no such thing.
QStringList listFolder(const QString& folder, const QString& mask, EntryKind kind = EntryKind::Files);

// Renames without ever replacing an existing target; false (and errno) when the
// target exists or the rename failed.
bool renameNoReplace(const QString& from, const QString& to);

// Files only their owner may read: journals, settings with secrets, work files.
inline constexpr mode_t kOwnerOnlyFile = 0600;

// A work or partial file that its run holds locked while it is alive, so that a
// later run can tell it from what a killed run left. pattern is a path ending in
// "XXXXXX", replaced as mkostemp does; the file is owner-only and closed on exec.
// The descriptor, or -1 with errno.
int createHeldFile(QByteArray& pattern);
// Removes the files of folder named prefix + six letters or digits (the pattern's
// form) that no live run holds. The number removed.
int sweepUnheldFiles(const QString& folder, const QString& prefix);

// A whole file read only when it is a regular file of at most maxBytes: a link,
// a FIFO, a device such as /dev/zero, a folder or a larger file is refused with
// its reason before a byte is read, so a hostile name can neither hang nor exhaust
// the program. A missing file is no error: missing is set and content empty.
struct SmallFileRead {
    QByteArray content;
    QString error;
    bool missing = false;
    bool ok() const { return error.isEmpty(); }
};
[[nodiscard]] SmallFileRead readSmallFile(const QString& path, qint64 maxBytes);

// The system's text for an errno value.
QString systemErrorText(int error);

// Settings store paths with '\'; these turn them into this platform's form.
QString fromSettingsPath(const QString& path);
// A relative path is taken below base; an absolute one stays as it is.
QString resolveBelow(const QString& base, const QString& path);

QString executableFolder();

} // namespace platform
