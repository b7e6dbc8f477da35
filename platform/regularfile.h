#pragma once

#include "platform/ownedfd.h"

#include <QString>

#include <sys/types.h>

namespace platform {

// Why a name that holds this kind of thing (a stat mode) is not taken for a file:
// "it is a symbolic link, not a file", "it is a pipe, not a file"...
QString notAFileReason(mode_t mode);

// A file opened as the regular file its name promises, for a reader that goes
// through it a piece at a time (readSmallFile reads a small one whole): a link as
// the last component is refused, not followed; a FIFO or a device cannot block the
// open; the kind is checked on the open descriptor before a byte is read, so it
// cannot change under the check. A missing file sets missing, not error.
struct RegularFileOpen {
    OwnedFd fd{-1};
    qint64 size = 0;
    QString error;
    bool missing = false;
    bool ok() const { return fd.get() >= 0; }
};
[[nodiscard]] RegularFileOpen openRegularFile(const QString& path);

// The same for a file written in place from its first byte (a log): made with mode
// when missing, and emptied only once it is known to be a regular file.
[[nodiscard]] RegularFileOpen openRegularFileToWrite(const QString& path, mode_t mode);

} // namespace platform
