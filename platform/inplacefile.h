#pragma once

#include "platform/files.h"

#include <sys/types.h>

namespace platform {

// A file written in place from its first byte (a log), opened the way
// openRegularFile opens one to read: a link as its last component, a folder, a
// FIFO, a device or a socket is refused with its reason, never followed, waited on
// or written. A missing file is made with mode; an existing one is emptied only
// once it is known to be a regular file.
[[nodiscard]] RegularFile openRegularFileToWrite(const QString& path, mode_t mode);

} // namespace platform
