#pragma once

namespace testsupport {

// A loopback TCP port nothing listens on, kept for this process until it ends:
// taken above the kernel's range for outgoing connections and reserved by a lock
// file, so neither a connection nor a test running beside this one takes it
// between this call and the moment the test listens on it.
int freePort();

} // namespace testsupport
