#pragma once

#include "platform/filebytes.h"
#include "platform/ownedfd.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// A file name's bytes as text: UTF-8 decoded, and each byte that is no part of
// a UTF-8 sequence carried as the lone surrogate U+DC00 + byte (which no decoded
// text holds), so that a journal line gives the bytes back (platform::journalLineText
// writes it as \xHH) and two such names never read as one. Such a text names
// nothing for the system's calls: it is for telling, never for opening.
QString fileNameText(QByteArrayView name);

// Windows-style wildcard match ('*', '?'), case-insensitive; a mask ending in
// "." matches only names without an extension ("*." matches "ABC", not "ABC.1").
bool wildcardMatch(const QString& mask, const QString& name);

enum class EntryKind { Files, Directories, Both };
struct PassedOver;
// Entries of one folder whose names match the mask, sorted by name; symbolic
// links are never followed nor listed. Hidden names (starting with '.') are
// listed like any other, as the old platform had no such thing. Given passedOver,
// it receives the matching names left out for their kind (links, FIFOs, devices,
// sockets; with EntryKind::Files folders too; with Directories only links), and
// the names no path of this program can be made of (bytes that are not UTF-8,
// which would not name the same entry once decoded; given as fileNameText), so
// that the caller can tell them.
QStringList listFolder(const QString& folder, const QString& mask, EntryKind kind = EntryKind::Files,
                       QList<PassedOver>* passedOver = nullptr);

// What a rename that never replaces a file came to: done, or the system's error
// number (EEXIST: the target is there) and its text.
struct [[nodiscard]] RenameOutcome {
    int error = 0;
    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
    bool targetExists() const { return error == EEXIST; }
    QString reason() const;
};
// Renames without ever replacing an existing target.
RenameOutcome renameNoReplace(const QString& from, const QString& to);

// Files only their owner may read: journals, settings with secrets, work files.
inline constexpr mode_t kOwnerOnlyFile = 0600;

// Why a file that is there was not taken (NotADevice: where a device was named).
// WideText: a text file saved as UTF-16 where 8-bit text is read. OtherOwner and
// OthersMayWrite: a file written in place (a journal, a log) that is not this
// account's alone, so that another account could have put lines in it or read
// what is written.
enum class FileRefusal {
    None,
    Link,
    Folder,
    Pipe,
    Device,
    OtherKind,
    TooLarge,
    UnusableName,
    NotADevice,
    WideText,
    OtherOwner,
    OthersMayWrite,
    SystemError
};

struct Refusal {
    FileRefusal kind = FileRefusal::None;
    int errorNumber = 0; // with SystemError
    qint64 maxBytes = 0; // with TooLarge
    uid_t owner = 0;     // with OtherOwner
    mode_t mode = 0;     // with OthersMayWrite
    explicit operator bool() const { return kind != FileRefusal::None; }
    // "it is a pipe, not a file"; empty without a refusal.
    QString text() const;
    // The same for the programs that speak Russian.
    QString russianText() const;
};

// Puts from in the place of to only when what is under to is a regular file (or
// nothing): a link, a FIFO, a device or a folder there stays as it is and is the
// refusal. The two are swapped and what came out is looked at, so nothing put
// there meanwhile is lost either.
Refusal renameOverRegularFile(const QString& from, const QString& to);

// A work or partial file that its run holds locked while it is alive, so that a
// later run can tell it from what a killed run left. pattern is a path ending in
// "XXXXXX", replaced as mkostemp does; the file is owner-only and closed on exec,
// and it carries a mark of its own name (an extended attribute) that no file a
// user makes has. It is made unnamed where the file system can, held and marked
// before it takes its name, so no moment leaves it named without its mark. The
// descriptor, or -1 with errno.
int createHeldFile(QByteArray& pattern);
// Gives the held file open as fd, named from, the name to, over a regular file or
// nothing (as renameOverRegularFile does). The file keeps its mark until it has
// the name: the mark names the partial, so it never matches the final name, and a
// run killed before the rename leaves what a sweep takes. The file that was under
// to is given the partial's mark before the swap, so a run killed before its
// removal leaves it for the sweep too.
Refusal placeHeldFile(int fd, const QString& from, const QString& to);
// The same without ever replacing a file (as renameNoReplace does).
RenameOutcome placeHeldFileNoReplace(int fd, const QString& from, const QString& to);
// What a sweep did: the files it removed, and the names it had to leave that look
// like what a killed run leaves but carry no mark to tell (a file system without
// user extended attributes), for the caller to tell.
struct SweepOutcome {
    int removed = 0;
    QStringList unproven;
};
// Removes the files of folder named prefix + six characters that carry the mark of
// that very name (or, on a file system that keeps no marks, that the folder's
// record names), are this user's and that no live run holds: only what a killed
// run of these programs left, never a user's file a pattern would match (such a
// file on a file system without marks stays, and is named).
SweepOutcome sweepUnheldFiles(const QString& folder, const QString& prefix);
// The same for every name of folder, for a start that finds what a killed run of
// any of its writes left.
SweepOutcome sweepUnheldFiles(const QString& folder);

// A name the program gives a file of a queue for a while (a telegram on the line,
// one the centre counted): the file is marked with that name, then renamed to it
// without ever replacing a file, so that a later scan tells the program's marker
// from a user's file of the same shape. Where the mark cannot be set (a file
// system without user extended attributes) the folder's record (MarkLedger) names
// the file before it takes the name.
// Where neither the mark nor the record holds, the rename is refused (ENOTSUP).
RenameOutcome renameToMarker(const QString& from, const QString& to);
// Writes content whole into a new file of the program's named to (marked or
// recorded as renameToMarker does), never replacing a file: the file only ever
// holds what the caller gives, whatever another writer does to the file it was read
// from. It is a copy of that file and gets its mode (sourceMode), no more.
RenameOutcome writeMarker(const QString& to, QByteArrayView content, mode_t sourceMode);
// Whether the file under path is a marker the program made under that name: it
// carries the mark of its own name, or the folder's record names this very file
// under it, or the bytes the record holds of it. A user's file of the same name is
// neither, on any file system. Unproven: the record names a file under it that it
// can no longer prove the program's (renumbered by a remount before the record
// held its bytes, or changed since), which is not taken but is told.
enum class MarkerMark { Carried, Unproven, Absent };
MarkerMark markerMarkAt(const QString& path);

// The refusal of what lstat (or fstat) found, by its kind: none for a regular file.
Refusal refusalOfKind(mode_t mode);
// The refusal of a file to be written in place or taken as the program's own
// record: none only for one this account (the effective user) owns and no group or
// other account may write.
Refusal refusalOfOwnership(const struct stat& info);
// The account's name, or its number where the system knows no name for it.
QString accountName(uid_t account);

// What stands under name in the folder open as dirFd (AT_FDCWD: name is a path),
// looked at without following a link: nothing (missing, which is no refusal), a
// regular file (no refusal), the refusal of any other kind (a folder is
// FileRefusal::Folder, so isFolder() tells one that is wanted), or the system's
// error. Every look at a name before it is opened, locked, replaced or removed
// is this one.
struct EntryAtName {
    struct stat info {};
    bool missing = false;
    Refusal refusal;
    bool isFolder() const { return refusal.kind == FileRefusal::Folder; }
};
EntryAtName lookAtName(int dirFd, const QByteArray& name);
// The refusal of what is under a name now, without following a link: none for a
// regular file or for nothing there, so a file dialog refuses what a writer would.
Refusal refusalAtName(const QString& path);

// A file opened for reading only when it is the regular file expected: a symbolic
// link as its last component, a folder, a FIFO, a device or a socket, or a file
// larger than maxBytes, is refused before a byte is read. The open never waits
// (a FIFO without a writer), a device or FIFO seen first is not opened at all, and
// the kind is checked on the open descriptor, which no rename can change.
struct RegularFile {
    OwnedFd fd{-1};
    qint64 size = 0;      // when opened
    bool missing = false; // no such file, which is no refusal
    Refusal refusal;
    bool ok() const { return fd.get() >= 0; }
};
// With Oversize::ReadHead a larger file is opened all the same (for a reader that
// takes only its head).
enum class Oversize { Refuse, ReadHead };
[[nodiscard]] RegularFile openRegularFile(const QString& path, qint64 maxBytes, Oversize oversize = Oversize::Refuse);
// The same for a name within the folder open as dirFd.
[[nodiscard]] RegularFile openRegularFileAt(int dirFd, const QByteArray& name, qint64 maxBytes,
                                            Oversize oversize = Oversize::Refuse);
// Opens path for writing (O_WRONLY with extra flags such as O_APPEND or O_TRUNC),
// made with mode when missing, only when it is a regular file of this account's
// that no other account may write: a link, FIFO, device or folder in its place is
// refused and never written through, opened or cut, and so is another account's
// file or one others may write (which someone else could have filled with lines or
// be reading as they are written). A file it makes is never writable by group or
// others, whatever mode and umask say, so that it is taken again the next time.
// size is the size it had (0 when it was made; missing then tells that it was).
[[nodiscard]] RegularFile openRegularFileForWriting(const QString& path, int flags, mode_t mode);
// A journal or log written in place: under its name where that holds this
// account's own file (or nothing), otherwise in a fresh file made beside it, named
// the name's stem, "-", six random characters and its extension ("20261217.log":
// "20261217-a8Zk2Q.log"), so that another account's file is never written into and
// nothing it left is ever taken for the program's. path is the file opened;
// replaced, why the one named was not taken, for the caller to tell the operator.
// A link, FIFO or device under the name is refused as openRegularFileForWriting does.
struct OwnFileOpened {
    RegularFile file;
    QString path;
    Refusal replaced;
    bool ok() const { return file.ok(); }
};
[[nodiscard]] OwnFileOpened openOwnFileForWriting(const QString& path, int flags, mode_t mode);
// The mode a file made now with cap gets: cap less the process's umask. For a file
// made owner-only first (a held partial) and given its mode once whole, so that it
// never has more than a plain open would give it.
mode_t newFileMode(mode_t cap);
// The same two opens with a step run between the look at the name and its open: a
// test puts a link or a FIFO in the file's place there, which the open must refuse
// though the look saw a file.
using BetweenLookAndOpen = std::function<void()>;
[[nodiscard]] RegularFile openRegularFileAt(int dirFd, const QByteArray& name, qint64 maxBytes, Oversize oversize,
                                            const BetweenLookAndOpen& betweenLookAndOpen);
[[nodiscard]] RegularFile openRegularFileForWriting(const QString& path, int flags, mode_t mode,
                                                    const BetweenLookAndOpen& betweenLookAndOpen);
// A character device a setting names (a printer port, a raw printer) opened with
// access (O_WRONLY or O_RDWR) only when it is one: a FIFO, a file or a folder there
// is refused before it is opened, and the kind is checked again on the open
// descriptor. The name may be a link, as the system's stable device names are. The
// open never waits; the writes that follow block as a device's do.
struct OpenedDevice {
    OwnedFd fd{-1};
    Refusal refusal;
    bool ok() const { return fd.get() >= 0; }
};
[[nodiscard]] OpenedDevice openCharacterDevice(const QString& path, int access,
                                               const BetweenLookAndOpen& betweenLookAndOpen = {});
// A regular file opened as openRegularFile does, for a reader that streams or
// seeks: what it reads is FileBytes, as readSmallFile's content is.
class FileReader {
public:
    FileReader(const QString& path, qint64 maxBytes, Oversize oversize = Oversize::Refuse);

    bool ok() const { return m_file.ok(); }
    bool missing() const { return m_file.missing; }
    const Refusal& refusal() const { return m_file.refusal; }
    // The size when opened.
    qint64 size() const { return m_file.size; }
    // Up to count bytes from where the last read ended: fewer at the end, none past
    // it or after a failed read (error() then holds the system's error number).
    FileBytes read(qint64 count);
    // Up to count bytes at offset, the same way; the next read() goes on from where
    // the last one ended.
    FileBytes readAt(qint64 offset, qint64 count);
    int error() const { return m_error; }

private:
    RegularFile m_file;
    qint64 m_position = 0;
    int m_error = 0;
};

// A whole file read only when it is a regular file of at most maxBytes, opened as
// openRegularFile does, so a hostile name can neither hang nor exhaust the program.
// With Oversize::ReadHead a larger file gives its first maxBytes. A missing file is
// no error: missing is set and content empty.
struct SmallFileRead {
    FileBytes content;
    QString error; // refusal.text(), or the system's reason
    Refusal refusal;
    bool missing = false;
    bool ok() const { return error.isEmpty(); }
};
[[nodiscard]] SmallFileRead readSmallFile(const QString& path, qint64 maxBytes, Oversize oversize = Oversize::Refuse);
// The same only for a file this account owns and no one else may write (as
// refusalOfOwnership tells), for what the program takes as its own record: a
// journal it uploads, a day it continues.
[[nodiscard]] SmallFileRead readOwnSmallFile(const QString& path, qint64 maxBytes);

// An entry a folder scan passed over: a link, FIFO, device or socket, or (where
// files were asked for) a folder.
struct PassedOver {
    QString name;
    Refusal refusal;
    bool operator==(const PassedOver& other) const { return name == other.name && refusal.kind == other.refusal.kind; }
};

// Tells each passed-over entry once while it stays: a queue scanned every few
// seconds gives one journal line for a FIFO in it, not one a scan. An entry that
// went away and came back is told again.
class PassedOverNotices {
public:
    // The entries of this scan not told before.
    QList<PassedOver> fresh(const QList<PassedOver>& scanned);

private:
    QList<PassedOver> m_told;
};

// A folder entered without following a link: a link, a file or a FIFO under its
// name is refused (a link with FileRefusal::Link), and a folder made here is made
// as mkdir does. The paths pathOf gives lead into the very folder that was
// entered for as long as this object lives, through the descriptor it holds: a
// link put under the folder's name since is never written through either.
class EnteredFolder {
public:
    enum class Missing { Refuse, Make };
    EnteredFolder() = default;
    EnteredFolder(const QString& path, Missing missing);

    bool ok() const { return m_fd.get() >= 0; }
    const Refusal& refusal() const { return m_refusal; }
    // The folder as it was named.
    const QString& path() const { return m_path; }
    // name within the entered folder, for the system's calls by path.
    QString pathOf(const QString& name) const;

private:
    OwnedFd m_fd{-1};
    QString m_path;
    Refusal m_refusal;
};

// Removes path only when it is a regular file: a link (which would lose the user's
// link), a FIFO, a device or a folder under the name stays as it is, and its
// refusal is returned; nothing there is no refusal.
Refusal removeRegularFile(const QString& path);

// Whether there is an entry of that name, of any kind, a dangling link included:
// a name that is taken, where QFileInfo::exists() follows the link.
bool entryExists(const QString& path);

// The system's text for an errno value.
QString systemErrorText(int error);

// Settings store paths with '\'; these turn them into this platform's form.
QString fromSettingsPath(const QString& path);
// A relative path is taken below base; an absolute one stays as it is.
QString resolveBelow(const QString& base, const QString& path);

QString executableFolder();

} // namespace platform
