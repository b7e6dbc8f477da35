#pragma once

#include "platform/ownedfd.h"

#include <QByteArray>
#include <QList>

#include <optional>

#include <sys/stat.h>

namespace platform {

// The record of the files a run of these programs made in a folder and marks as
// its own (a queue's marker, a partial file) where the mark could not be set: a
// file system without user extended attributes (ramfs, some network shares). The
// record is a file of the folder's own, kMarkLedgerName + "." + the account's
// uid (one record per account, read only where the account owns it and no one
// else may write it; where something else stands under that name, under that name
// + ".r" + a fresh random suffix, which no one can put there first), that names each file by
// its name and the file itself (device and inode), so a user's file of the same
// name is never taken for the program's, and a sweep finds what a killed write
// left. Entries of files no longer under their name drop out at each change.
inline constexpr char kMarkLedgerName[] = ".winzelk.marks";

enum class LedgerKind : char { Marker = 'M', Partial = 'P' };

// What the record of folder says of the file open as fd under name (info from
// fstat), as one of that kind: named as this very file, or holding the bytes
// recorded (Proven); named, but neither (Unproven: recorded before a remount by a
// version that kept no hash, or changed since); not named (Absent). Reads without
// holding the record.
enum class LedgerProof { Proven, Unproven, Absent };
LedgerProof ledgerProof(const QByteArray& folder, LedgerKind kind, const QByteArray& name, int fd, const struct stat& info);
inline bool ledgerHolds(const QByteArray& folder, LedgerKind kind, const QByteArray& name, int fd, const struct stat& info)
{
    return ledgerProof(folder, kind, name, fd, info) == LedgerProof::Proven;
}

// What stands under the name of the folder's record, or of its lock, where it is
// not the account's own file: another account's file, a link, a FIFO, a folder, a
// file others may write (a lock: open). A queue folder is open to every account,
// so any of them can put it there before the program comes; it is passed over
// (the account's private lock serves, the record goes under a fresh name), and
// the program tells the operator who put it there.
struct ForeignLedgerFile {
    QByteArray path;
    uid_t owner = 0;
    bool isLock = false;
};
QList<ForeignLedgerFile> foreignLedgerFiles(const QByteArray& folder);

// The folder's record held (locked against the changes of the account's other
// runs, for a bounded wait; not ok() where the lock could not be had) while it lives, so that a file can be recorded and then
// named in one step no other run's change comes between. The account's runs on
// this computer take turns through a lock in the account's private folder, which
// no other account can stand in the way of; the lock file in the folder itself
// (for runs on other computers that share it) counts only where it is the
// account's own owner-only file.
class MarkLedger {
public:
    explicit MarkLedger(const QByteArray& folder);
    bool ok() const { return m_dirFd.get() >= 0; }
    // Adds the file open as fd (information from fstat) under name, with what its
    // bytes are now; false where the record could not be written, so that the file
    // cannot be told as the program's.
    [[nodiscard]] bool record(LedgerKind kind, const QByteArray& name, int fd, const struct stat& info);
    // Drops what the record holds of name.
    void forget(const QByteArray& name);

private:
    struct Entry {
        LedgerKind kind;
        QByteArray name;
        dev_t device;
        ino_t inode;
        // What the bytes were when recorded: size and hash (empty where the file was
        // too large to hash, or the line came from a version that kept none).
        qint64 size;
        QByteArray hash;
    };
    QList<Entry> liveEntries() const;
    bool write(const QList<Entry>& entries);

    OwnedFd m_dirFd{-1};
    OwnedFd m_accountLockFd{-1};
    OwnedFd m_lockFd{-1};
};

} // namespace platform
