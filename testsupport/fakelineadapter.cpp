/*
 * Stands in for a serial adapter using a pseudo-terminal. The constructor opens and unlocks the
 * master, sets it raw and starts a thread that polls it, appending whatever the program writes on
 * the slave to a buffer. Callers read that buffer, wait on it through a condition variable or
 * clear it, all under one mutex, while writes go straight to the master. The destructor sets the
 * stop flag, joins the thread and only then closes the master.
 */
#include "testsupport/fakelineadapter.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {
namespace {

// Poll timeout of the reader thread; it also bounds how long the destructor waits for the thread
// to notice the stop flag.
constexpr int kAdapterPollMs = 5;

} // namespace

struct FakeLineAdapter::State {
    int master = -1;
    QString slave;
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    QByteArray received;
    std::atomic<bool> stop{false};
    std::thread thread;

    void run()
    {
        while (!stop) {
            pollfd fd{master, POLLIN, 0};
            if (::poll(&fd, 1, kAdapterPollMs) <= 0 || !(fd.revents & POLLIN)) {
                // Without an open slave the master reports a hang-up; wait for the program.
                if (fd.revents & POLLHUP)
                    std::this_thread::sleep_for(std::chrono::milliseconds(kAdapterPollMs));
                continue;
            }
            char buffer[256];
            // A read of zero or an error sleeps one interval before polling again, so the loop
            // does not spin.
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kAdapterPollMs));
                continue;
            }
            std::lock_guard guard(lock);
            received.append(buffer, got);
            changed.notify_all();
        }
    }
};

FakeLineAdapter::FakeLineAdapter()
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // On any failure master stays -1, so isOpen() reports false, no thread is started and the
    // destructor has nothing to join or close.
    if (s.master < 0 || ::grantpt(s.master) != 0 || ::unlockpt(s.master) != 0) {
        if (s.master >= 0)
            ::close(s.master);
        s.master = -1;
        return;
    }
    char name[128];
    if (::ptsname_r(s.master, name, sizeof name) == 0)
        s.slave = QString::fromLocal8Bit(name);
    // The adapter's side passes every byte as it is.
    termios tio{};
    if (::tcgetattr(s.master, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(s.master, TCSANOW, &tio);
    }
    // The thread holds a reference into the heap State, which outlives it because the destructor
    // joins before m_state is freed.
    s.thread = std::thread([&s] { s.run(); });
}

FakeLineAdapter::~FakeLineAdapter()
{
    State& s = *m_state;
    s.stop = true;
    if (s.thread.joinable())
        s.thread.join();
    if (s.master >= 0)
        ::close(s.master);
}

bool FakeLineAdapter::isOpen() const
{
    return m_state->master >= 0;
}

QString FakeLineAdapter::slavePath() const
{
    return m_state->slave;
}

void FakeLineAdapter::write(const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_state->master, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            return;
        written += n;
    }
}

QByteArray FakeLineAdapter::received() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->received;
}

bool FakeLineAdapter::waitForBytes(qsizetype count, std::chrono::milliseconds bound) const
{
    std::unique_lock guard(m_state->lock);
    // Counts all bytes since the last clearReceived(), not only new ones; returns false if fewer
    // than count have arrived when the bound runs out.
    return m_state->changed.wait_for(guard, bound, [&] { return m_state->received.size() >= count; });
}

void FakeLineAdapter::clearReceived()
{
    std::lock_guard guard(m_state->lock);
    m_state->received.clear();
}

} // namespace testsupport
