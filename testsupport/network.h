#pragma once

namespace testsupport {

// A loopback TCP port nothing listens on right now.
int freePort();

} // namespace testsupport
