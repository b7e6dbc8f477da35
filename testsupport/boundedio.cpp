/*
 * Bounds each blocking step on a descriptor or a child process by one deadline taken from the
 * steady clock, so a peer or child that never comes or never closes ends the wait instead of
 * hanging the test. acceptWithin and readWithin poll for readability first and only then make a
 * single accept or read call. readToEndWithin repeats readWithin against one shared deadline, so
 * the whole read is bounded, not each piece. waitChildWithin checks the child every 2 ms and, once
 * the deadline has passed, kills and reaps it.
 */
#include "testsupport/boundedio.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace testsupport {

namespace {

using BoundClock = std::chrono::steady_clock;

int millisecondsUntil(BoundClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - BoundClock::now()).count();
    // A passed deadline becomes 0, so poll returns at once; a negative timeout would make it wait
    // with no limit.
    return left > 0 ? int(left) : 0;
}

// Waits for fd to be readable (or at its end) until the deadline.
bool readableBy(int fd, BoundClock::time_point deadline)
{
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int result = ::poll(&ready, 1, millisecondsUntil(deadline));
        if (result > 0)
            return true;
        // A signal interruption retries with the time left, worked out again from the deadline; a
        // timeout or any other error gives false.
        if (result == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

int acceptWithin(int listener, int timeoutMs)
{
    const auto deadline = BoundClock::now() + std::chrono::milliseconds(timeoutMs);
    if (!readableBy(listener, deadline))
        return -1;
    // A readable listener has a connection waiting, but accept itself can still return -1.
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

ssize_t readWithin(int fd, void* buffer, std::size_t size, int timeoutMs)
{
    const auto deadline = BoundClock::now() + std::chrono::milliseconds(timeoutMs);
    if (!readableBy(fd, deadline)) {
        errno = ETIMEDOUT;
        return -1;
    }
    return ::read(fd, buffer, size);
}

bool readToEndWithin(int fd, QByteArray& all, int timeoutMs)
{
    const auto deadline = BoundClock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        // Each read gets only what is left of the single deadline: with a 5000 ms wait and 3000 ms
        // already spent, the next read waits at most 2000 ms.
        const ssize_t got = readWithin(fd, buffer, sizeof buffer, millisecondsUntil(deadline));
        if (got == 0)
            return true;
        if (got < 0)
            return false;
        all.append(buffer, qsizetype(got));
    }
}

bool waitChildWithin(pid_t child, int& status, int timeoutMs)
{
    constexpr auto kPoll = std::chrono::milliseconds(2);
    const auto deadline = BoundClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const pid_t got = ::waitpid(child, &status, WNOHANG);
        if (got == child)
            return true;
        if (got < 0 && errno != EINTR)
            return false; // not ours, or reaped already
        if (BoundClock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kPoll);
    }
    ::kill(child, SIGKILL);
    // The blocking wait after SIGKILL reaps the child so no zombie remains; it is retried while a
    // signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return false;
}

} // namespace testsupport
