#pragma once

#include "platform/files.h"
#include "platform/holdingprocess.h"

#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// One running copy, held by an flock on a lock file for as long as this object
// lives: the lock, never the file being there, says that a copy runs. A lock file
// is made owner-only and locked before any name shows it, so no other account can
// hold it; a lock that cannot be taken for a reason of its place (a link or a FIFO
// in its place, a folder another user could enter) makes this "not the first
// copy", with the reason, so that no one else can switch the guard off.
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
    // A copy is held off only while a process of the lock file owner's account
    // holds it (another account's copy on a shared queue included). A file that
    // no such process holds, or that other accounts may open (where a reader's
    // lock would hold every copy off), is replaced by one of this account's: a new
    // locked file is swapped into the name, and what came out goes only when it is
    // the file looked at and still unheld; anything else is put back. Where the
    // folder forbids the swap (the sticky bit of a shared folder), this account's
    // own lock file beside it ("<fileName>.<uid>") is taken instead, and a copy
    // holding any of these files holds every other copy off. The folder's own
    // lock, which any reader can take, decides nothing.
    SingleInstance(const QString& folder, const QString& fileName);
    // The same with a step run between the look at the locks of a file to replace
    // and its replacement: a test starts that account's copy there.
    using BeforeRemoval = std::function<void()>;
    SingleInstance(const QString& folder, const QString& fileName, const BeforeRemoval& beforeRemoval);
    ~SingleInstance() = default;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool isFirst() const { return m_fd.get() >= 0; }
    // Another copy holds the lock (otherwise refusal() says why it was not taken).
    bool heldByAnother() const { return m_heldByAnother; }
    // Who holds it, when another copy does.
    const std::optional<HoldingProcess>& holder() const { return m_holder; }
    // " (пользователь operator, процесс 4242)" for a refusal's text; empty without a holder.
    QString holderSuffix() const;
    const Refusal& refusal() const { return m_refusal; }
    // The lock file's path, for the message that names it; or the folder that could
    // not be made for it.
    const QString& path() const { return m_path; }

private:
    enum class LockFile { OwnerOnly, Shared };
    void take(int dirFd, const QString& fileName, LockFile kind, const BeforeRemoval& beforeRemoval = {});
    // A new lock file under name, in place of the file replaced (nothing: where
    // nothing is); false to look again, or with the refusal.
    bool placeNewLock(int dirFd, const QByteArray& name, const struct stat* replaced);
    // Where another account's unheld file cannot be replaced (a folder with the
    // sticky bit), this account's own lock file beside it: "<name>.<uid>".
    void takeBeside(int dirFd, const QByteArray& name);
    // Gives the lock up when a process of its owner's account holds the lock file
    // or one of the account files beside it (other than the one held).
    void yieldToAnotherHolder(int dirFd, const QByteArray& name);

    OwnedFd m_fd{-1};
    bool m_heldByAnother = false;
    std::optional<HoldingProcess> m_holder;
    Refusal m_refusal;
    QString m_path;
};

} // namespace platform
