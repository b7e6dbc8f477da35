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

// Whether the record of folder names the file under name, with the information
// fstat gives of it, as one of that kind. Reads without holding the record.
bool ledgerHolds(const QByteArray& folder, LedgerKind kind, const QByteArray& name, const struct stat& info);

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
    // Adds the file (information from fstat) under name; false where the record
    // could not be written, so that the file cannot be told as the program's.
    [[nodiscard]] bool record(LedgerKind kind, const QByteArray& name, const struct stat& info);
    // Drops what the record holds of name.
    void forget(const QByteArray& name);

private:
    struct Entry {
        LedgerKind kind;
        QByteArray name;
        dev_t device;
        ino_t inode;
    };
    QList<Entry> liveEntries() const;
    bool write(const QList<Entry>& entries);

    OwnedFd m_dirFd{-1};
    OwnedFd m_accountLockFd{-1};
    OwnedFd m_lockFd{-1};
};

} // namespace platform
