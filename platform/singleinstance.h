#pragma once

#include "platform/files.h"

#include <QString>

#include <functional>

namespace platform {

// One running copy, held by an flock on a lock file for as long as this object
// lives: the lock, never the file being there, says that a copy runs. The per-user
// lock file lies only where no other user can write: a lock that cannot be taken
// for any reason (another copy holds it, a link or a FIFO in its place, a folder
// another user could enter) makes this "not the first copy", with the reason, so
// that no one else can switch the guard off.
class SingleInstance {
public:
    // One copy per name, user and computer: "<name>.<host>.lock" ('/' and '\' in the
    // name become '_') in the user's runtime folder ($XDG_RUNTIME_DIR) when that is
    // a folder of this user's that no one else may enter, otherwise in
    // "~/.cache/winzelk-locks", made so.
    explicit SingleInstance(const QString& name);
    // One copy per folder, whoever started it from whatever session: the lock file
    // fileName in folder itself (beside the file it guards, or in the queue folder),
    // which must be a folder; a link to a folder is followed as any path to it is.
    // The file is readable by all, so that every account sharing the folder can try
    // its lock; one of another account's that this user may not open is taken
    // away when no process holds a lock on it. Copies take a lock on the folder
    // itself while they take the file's, so that no copy can start on the file
    // between the look at its locks and its removal; where the folder cannot be
    // locked, such a file is never removed, and the refusal names it.
    SingleInstance(const QString& folder, const QString& fileName);
    // The same with a step run between the look at the locks of another account's
    // file and its removal: a test starts that account's copy there.
    using BeforeRemoval = std::function<void()>;
    SingleInstance(const QString& folder, const QString& fileName, const BeforeRemoval& beforeRemoval);
    ~SingleInstance() = default;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool isFirst() const { return m_fd.get() >= 0; }
    // Another copy holds the lock (otherwise refusal() says why it was not taken).
    bool heldByAnother() const { return m_heldByAnother; }
    const Refusal& refusal() const { return m_refusal; }
    // The lock file's path, for the message that names it; or the folder that could
    // not be made for it.
    const QString& path() const { return m_path; }

private:
    enum class LockFile { OwnerOnly, Shared };
    void take(int dirFd, const QString& fileName, LockFile kind, const BeforeRemoval& beforeRemoval = {});

    OwnedFd m_fd{-1};
    bool m_heldByAnother = false;
    Refusal m_refusal;
    QString m_path;
};

} // namespace platform
