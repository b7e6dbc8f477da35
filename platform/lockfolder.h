#pragma once

#include "platform/ownedfd.h"

#include <QString>

namespace platform {

// The folder for this account's lock files: the user's runtime folder
// ($XDG_RUNTIME_DIR) when it is a folder of this user's that no one else may
// enter, otherwise "~/.cache/winzelk-locks", made so. No other account can put
// anything under a name there.
struct LockFolder {
    OwnedFd fd{-1};
    // The folder; where it could not be had, the one that failed.
    QString path;
    // Why it could not be had (errno; EPERM for a folder others may enter).
    int error = 0;
    // The failure was the making of path.
    bool notMade = false;
};
LockFolder openLockFolder();

} // namespace platform
