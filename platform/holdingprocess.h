#pragma once

#include <QString>

#include <sys/types.h>

#include <cstdint>

namespace platform {

// A process that holds a lock or a socket, with its account: what a refusal names
// when another program stands in the way.
struct HoldingProcess {
    qint64 pid = 0; // 0: not known
    uid_t account = 0;
    bool accountKnown = false;
    // "пользователь operator, процесс 4242"
    QString russianText() const;
};

// The process that has the socket with this inode open, as far as /proc lets
// this account see (another account's descriptors are hidden from all but root);
// 0 when none is found.
[[nodiscard]] qint64 processHoldingSocket(std::uint64_t inode);

} // namespace platform
