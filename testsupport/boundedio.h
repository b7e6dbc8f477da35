#pragma once

#include "testsupport/wait.h"

#include <QByteArray>

#include <sys/types.h>

#include <cstddef>

namespace testsupport {

// The blocking steps a test takes on a socket or a pipe (a peer's connect, its
// bytes, a child's word), each ended by its bound: a peer or child that a broken
// rule keeps from coming, or from closing, fails the test within the bound
// instead of holding it until CTest's limit.

// The next connection on a listening socket; -1 when none came within the wait.
[[nodiscard]] int acceptWithin(int listener, int timeoutMs = kDefaultWaitMs);
// One read of what is there; -1 with errno ETIMEDOUT when nothing came within the
// wait, 0 at the end.
[[nodiscard]] ssize_t readWithin(int fd, void* buffer, std::size_t size, int timeoutMs = kDefaultWaitMs);
// Reads to the end; false when the end did not come within the wait, or reading
// failed (what came is in `all` all the same).
[[nodiscard]] bool readToEndWithin(int fd, QByteArray& all, int timeoutMs = kDefaultWaitMs);

// Reaps the child once it has ended, with its status; false when it had not ended
// within the wait: it is killed then (status says so) and reaped all the same.
[[nodiscard]] bool waitChildWithin(pid_t child, int& status, int timeoutMs = kDefaultWaitMs);

} // namespace testsupport
