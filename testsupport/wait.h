#pragma once

#include <functional>

class QTimer;

namespace testsupport {

// How long a test waits for what must come: long enough for a machine loaded far
// past its cores or a sanitizer's slower programs, so only a fault ever waits it
// out. A check that something does not happen waits for a positive event instead
// (waitForPostedEvents, waitForTimeouts), never for a time.
inline constexpr int kDefaultWaitMs = 120000;
// Once the running test has failed, each later wait of it ends after this at most:
// its verdict is given, and a broken rule should cost one wait, not every wait
// after it (a broken hub rule once held its test for twelve minutes this way).
inline constexpr int kWaitAfterFailureMs = 2000;

// Polls `done` until it holds or `timeoutMs` passed (kWaitAfterFailureMs once the test failed), handling the thread's events
// between polls (queued signals, timers, sockets); returns the last answer.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = kDefaultWaitMs);

// Posts a marker to this thread's event queue and handles events until it has run:
// everything posted before it has run too. The positive event a check for
// "nothing else happened" waits for. False when the marker did not run in time.
bool waitForPostedEvents(int timeoutMs = kDefaultWaitMs);

// Handles events until the timer has fired `count` more times; what was connected
// to it before this call has run for each of them. False when it did not in time.
bool waitForTimeouts(QTimer& timer, int count, int timeoutMs = kDefaultWaitMs);

// For a wait a test cannot go on from when it runs out (a call or thread that would
// be left running on the test's objects): `waitFor` is given the bound, and when it
// says the end did not come, the test fails naming what it waited for and its
// process ends at once, instead of hanging until CTest's limit.
void waitOrEnd(const std::function<bool(int timeoutMs)>& waitFor, const char* what, int timeoutMs = kDefaultWaitMs);

} // namespace testsupport
